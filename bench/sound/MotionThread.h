#pragma once

// The thread that turns and moves the 3D listener and moves the sources while they play.
// It lives for the whole program; the benchmark run suspends it during the idle measurement.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/SafePointThread.h"
#include "sound/TestDevice.h"

namespace loadprobe::sound {

// Whether the motion thread moves anything. The program enables it once its front end is up and
// disables it before anything is torn down; the thread only reads it.
extern std::atomic<bool> motionEnabled;

inline constexpr std::chrono::milliseconds kMotionPeriod{50};
// How the thread shows in the system's thread lists (ps, /proc/PID/task/*/comm).
inline constexpr const char* kMotionThreadName = "motion";

class MotionThread final : public platform::Suspendable {
public:
    // onStart runs first on the new thread: the caller passes what raises its priority to
    // the highest normal one.
    MotionThread(TestDevice& device, std::function<void()> onStart,
                 std::chrono::milliseconds period = kMotionPeriod,
                 const std::atomic<bool>& enabled = motionEnabled);

    // Return the suspend count from before the call, or -1 after stop.
    int32_t suspend() override { return thread_.suspend(); }
    int32_t resume() override { return thread_.resume(); }
    // Ends the thread after the step in progress; called again, does nothing.
    void stop() { thread_.stop(); }

private:
    void step();

    TestDevice& device_;
    const std::atomic<bool>& enabled_;
    platform::SafePointThread thread_;  // last: it starts running steps when constructed
};

}  // namespace loadprobe::sound
