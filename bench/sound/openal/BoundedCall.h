#pragma once

// Calls into the sound library that may wait on a sound server, bounded in time: a server that
// stops answering (suspended, overloaded, wedged) would otherwise hold the calling thread for
// as long as its client library cares to wait, deaf to the user's stop.
//
// The call runs on a worker thread of its own; the caller waits for it at most the bound, and
// only a short grace once a stop is requested. A call that does not come back in that time
// counts as failed and its worker is abandoned: detached, left to finish (or not) on its own.
// Whatever the worker holds stays with it on purpose: the library may still be using the
// objects the call was given, and freeing or closing them from here would either block on the
// same server or pull them from under the library. So the call must own everything it uses
// (capture by value), and its result reaches the caller only when it finished in time. A
// worker takes a broken pipe (a server gone mid-call) as an error, not as the end of the
// program, and so do the threads the call starts.
//
// Once a worker has been abandoned, or a device was left open because its server stopped
// answering, the library is no longer fit to be torn down: its own exit handlers would close
// devices an abandoned call still works on, or wait on the server forever. callAbandoned()
// says so, and the program then leaves without running them (leaveAfterAbandonedCall).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace loadprobe::sound::openal {

inline constexpr std::chrono::milliseconds kCallBound{5000};
// How long a call may go on once a stop is requested.
inline constexpr std::chrono::milliseconds kStopGrace{250};
// Names a bound in milliseconds that replaces kCallBound, for the tests of a hung server.
inline constexpr const char* kCallBoundVariable = "LOADPROBE_SOUND_CALL_BOUND_MS";

struct CallBound {
    std::chrono::milliseconds limit = kCallBound;
    // Non-zero once the program is asked to stop; may be null.
    const std::atomic<int>* stop = nullptr;
};

// Runs work on a worker thread; true when it finished within the bound, false when it was
// abandoned (or no thread could be started). work must not refer to the caller's stack.
bool runBounded(std::function<void()> work, const CallBound& bound);

// The call's result when it finished within the bound.
template <typename Result, typename Call>
std::optional<Result> boundedCall(Call call, const CallBound& bound) {
    auto result = std::make_shared<std::optional<Result>>();
    const bool finished =
        runBounded([result, call = std::move(call)]() mutable { result->emplace(call()); }, bound);
    if (!finished) return std::nullopt;
    return std::move(*result);
}

// True once any bounded call was abandoned in this process, or noteAbandoned() was called.
bool callAbandoned();
// For what is left to the library without a call abandoned: a device that is not closed.
void noteAbandoned();

// The bound every call of the sound backend gets: kCallBound, or the one in
// kCallBoundVariable, and the stop request set by watchStopRequest.
CallBound soundCallBound();
// The front end's stop request, looked at by every bounded call of the sound backend.
void watchStopRequest(const std::atomic<int>* stop);

// Ends the process with status once the standard streams are flushed, without the exit
// handlers of the libraries. Only for a program that has written and closed all it keeps
// (run log, results) and found callAbandoned().
[[noreturn]] void leaveAfterAbandonedCall(int status);

}  // namespace loadprobe::sound::openal
