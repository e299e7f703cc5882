#pragma once

// A worker thread that repeats one step at a fixed period and can be suspended and resumed
// with a suspend count. It pauses only between two steps, never inside one, so a suspended
// worker never holds a lock that its step took.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace loadprobe::platform {

// Suspend and resume return the suspend count from before the call, or -1 on failure.
class Suspendable {
public:
    virtual ~Suspendable() = default;
    virtual int32_t suspend() = 0;
    virtual int32_t resume() = 0;
};

class SafePointThread final : public Suspendable {
public:
    using Step = std::function<void()>;

    // onStart runs once on the new thread before the first step (to set its priority); the
    // constructor returns only after it has run, so the worker is set up before the caller
    // changes anything of its own. The name, if any, is the thread's name in the system's
    // thread lists (at most 15 characters are kept).
    SafePointThread(Step step, std::chrono::milliseconds period, Step onStart = {},
                    std::string name = {});
    ~SafePointThread() override;
    SafePointThread(const SafePointThread&) = delete;
    SafePointThread& operator=(const SafePointThread&) = delete;

    // Returns once the worker is between steps; it runs no step until resumed as often.
    int32_t suspend() override;
    int32_t resume() override;
    // Ends the worker after the step in progress and waits for it. Called again, does nothing.
    void stop();
    // Runs fn while no step is in progress and none can start.
    void runBetweenSteps(const std::function<void()>& fn);

private:
    void loop();

    Step step_;
    Step onStart_;
    std::string name_;
    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    int32_t suspendCount_ = 0;
    bool inStep_ = false;
    bool stopRequested_ = false;
    std::thread thread_;
};

}  // namespace loadprobe::platform
