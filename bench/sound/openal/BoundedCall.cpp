#include "sound/openal/BoundedCall.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace loadprobe::sound::openal {

namespace {

// How often a waiting caller looks at the stop request: a signal handler cannot wake it.
constexpr std::chrono::milliseconds kStopPoll{20};

// Shared by the caller and the worker, so that an abandoned worker still has it to write to.
struct Completion {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

std::atomic<bool> abandoned{false};
std::atomic<const std::atomic<int>*> watchedStop{nullptr};

bool stopRaised(const CallBound& bound) {
    return bound.stop != nullptr && bound.stop->load(std::memory_order_relaxed) != 0;
}

// Waits until the work is done, the bound has passed, or the stop has been raised for longer
// than its grace. Called with the completion's lock held.
void waitForCompletion(Completion& completion, std::unique_lock<std::mutex>& lock,
                       const CallBound& bound) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound.limit;
    std::optional<Clock::time_point> stopDeadline;
    while (!completion.done) {
        const Clock::time_point now = Clock::now();
        if (!stopDeadline && stopRaised(bound)) stopDeadline = now + kStopGrace;
        const Clock::time_point until = std::min(deadline, stopDeadline.value_or(deadline));
        if (now >= until) return;
        completion.finished.wait_until(lock, std::min(until, now + kStopPoll));
    }
}

// A server that goes away mid-call must fail the call, not end the program: a write into its
// closed socket gives EPIPE on a worker instead of the signal. The threads the library starts
// from the call (a device's mixer, the server client's own) inherit the mask.
void holdBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

std::chrono::milliseconds boundFromEnvironment() {
    const char* value = std::getenv(kCallBoundVariable);
    if (value == nullptr || *value == '\0') return kCallBound;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    return (*end == '\0' && ms > 0) ? std::chrono::milliseconds(ms) : kCallBound;
}

}  // namespace

bool runBounded(std::function<void()> work, const CallBound& bound) {
    auto completion = std::make_shared<Completion>();
    std::thread worker;
    try {
        worker = std::thread([completion, work = std::move(work)] {
            holdBrokenPipes();
            work();
            {
                const std::lock_guard lock(completion->mutex);
                completion->done = true;
            }
            completion->finished.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock lock(completion->mutex);
    waitForCompletion(*completion, lock, bound);
    const bool done = completion->done;
    lock.unlock();
    if (done) {
        worker.join();
        return true;
    }
    abandoned = true;
    worker.detach();
    return false;
}

bool callAbandoned() {
    return abandoned.load();
}

void noteAbandoned() {
    abandoned = true;
}

CallBound soundCallBound() {
    static const std::chrono::milliseconds limit = boundFromEnvironment();
    return CallBound{limit, watchedStop.load()};
}

void watchStopRequest(const std::atomic<int>* stop) {
    watchedStop = stop;
}

void leaveAfterAbandonedCall(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace loadprobe::sound::openal
