#include "platform/StopSignals.h"

#include <signal.h>

#include <cerrno>

namespace loadprobe::platform {

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void restoreDefaults() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

// Only async-signal-safe work: the store, and the default action back for every stop signal,
// so that a second one of any kind ends the process. The rest happens on the main thread.
extern "C" void noteStop(int signal) {
    const int savedErrno = errno;
    int none = 0;
    caught.compare_exchange_strong(none, signal);
    restoreDefaults();
    errno = savedErrno;
}

}  // namespace

const std::atomic<int>& stopSignal() {
    return caught;
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a read or write in flight (the run log, a pipe) carries on rather than
    // failing with EINTR because of a request that is handled later anyway.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

const char* stopSignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

int stopExitStatus(int signal) {
    return 128 + signal;
}

}  // namespace loadprobe::platform
