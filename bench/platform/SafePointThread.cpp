/*
 * Repeats step_ on a thread of its own, coordinated with the controlling calls through one mutex
 * and one condition variable: suspendCount_ decides whether a step may start, inStep_ marks a step
 * in progress and stopRequested_ ends the loop. A caller that has waited for !inStep_ and still
 * holds the mutex knows no step can begin until it lets go.
 */
#include "platform/SafePointThread.h"

#include <pthread.h>

namespace loadprobe::platform {

SafePointThread::SafePointThread(Step step, std::chrono::milliseconds period, Step onStart,
                                 std::string name)
    : step_(std::move(step)),
      onStart_(std::move(onStart)),
      name_(std::move(name)),
      period_(period) {
    thread_ = std::thread([this] { loop(); });
    std::unique_lock lock(mutex_);
    // Blocks until loop has run onStart_ and set started_.
    changed_.wait(lock, [this] { return started_; });
}

SafePointThread::~SafePointThread() {
    stop();
}

int32_t SafePointThread::suspend() {
    std::unique_lock lock(mutex_);
    if (stopRequested_) return -1;
    // The count rises before the wait, so once the running step ends no new one starts.
    const int32_t previous = suspendCount_++;
    changed_.wait(lock, [this] { return !inStep_; });
    return previous;
}

int32_t SafePointThread::resume() {
    std::lock_guard lock(mutex_);
    if (stopRequested_) return -1;
    const int32_t previous = suspendCount_;
    // After stop, resume returns -1; the count never goes below zero.
    if (suspendCount_ > 0) --suspendCount_;
    changed_.notify_all();
    return previous;
}

void SafePointThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void SafePointThread::runBetweenSteps(const std::function<void()>& fn) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !inStep_; });
    // fn runs with the mutex held, so it must not call a member of this object that locks it.
    fn();
}

void SafePointThread::loop() {
    if (!name_.empty()) {
        // The system keeps 15 characters and refuses longer names outright.
        constexpr size_t kMaxName = 15;
        pthread_setname_np(pthread_self(), name_.substr(0, kMaxName).c_str());
    }
    if (onStart_) onStart_();
    std::unique_lock lock(mutex_);
    started_ = true;
    changed_.notify_all();
    for (;;) {
        changed_.wait(lock, [this] { return stopRequested_ || suspendCount_ == 0; });
        if (stopRequested_) break;
        inStep_ = true;
        lock.unlock();
        step_();
        lock.lock();
        inStep_ = false;
        changed_.notify_all();
        // The pause between steps ends early only for stop; a resume during it does not shorten
        // it.
        changed_.wait_for(lock, period_, [this] { return stopRequested_; });
    }
}

}  // namespace loadprobe::platform
