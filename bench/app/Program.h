#pragma once

// The benchmark program's start-up, Start command and shutdown, in the one order both front
// ends (the window and the terminal) use.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/BenchLog.h"
#include "engine/BenchSettings.h"
#include "engine/IdleCounter.h"
#include "engine/Run.h"
#include "engine/RunProgress.h"
#include "platform/Host.h"
#include "platform/Platform.h"
#include "sound/TestDevice.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::sound {
class MotionThread;
}

namespace loadprobe::app {

inline constexpr const char* kCreateAudioThread = "Create Audio thread..";
inline constexpr const char* kAudioThreadOk = "Ok\n";
inline constexpr const char* kTerminateAudioThread = "Terminate AudioThread\n";
inline constexpr const char* kFatalText =
    "Error during tests - Program terminating.\nSee the log file for details.";
inline constexpr const char* kFatalTitle = "Fatal error...";
inline constexpr uint32_t kClockWindowMs = 50;
inline constexpr size_t kMaxCpuLine = 127;

// "%s %.2f Mhz" of the processor's name and clock, or the fixed text when identification
// faults. At most 127 characters.
std::string identifyProcessor(platform::Platform& platform);

// When a start begins the run log: at once (the window), or only once beginLog() says the
// command measures something (the terminal), so that a device list, a report or a refused
// command leaves the previous run's log as it was.
enum class RunLogStart { Now, OnBeginLog };

class Program {
public:
    // Start-up: a new run log, the test device (devices, test signal), the motion thread,
    // the processor line, normal priorities. Motion is enabled by enableMotion() once the
    // front end is ready.
    // Without an idle counter the real one (a thread per processor) is used.
    Program(platform::Platform& platform, platform::Host& host, sound::api::SoundSystem& system,
            std::unique_ptr<engine::IdleCounter> idleCounter = nullptr,
            RunLogStart logStart = RunLogStart::Now);
    // Shutdown: motion disabled, the motion thread ended between two ticks, the device done.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The one switch of the motion thread's work: the front end enables it once it is up and
    // disables it before it tears anything down.
    void enableMotion();
    void disableMotion();
    // With RunLogStart::OnBeginLog: replaces the previous run's log with the lines of this
    // start so far; every later line is written as it comes.
    void beginLog() { log_.begin(); }
    void selectDevice(int32_t index) { device_->setCurrentDevice(index); }
    // Runs started from now on end early, unsaved, once this holds a non-zero value.
    void setStopRequest(const std::atomic<int>* stop) { stopRequest_ = stop; }

    // The Start command: a run or a batch; on failure the fatal message (its own for a device
    // lost during the run), then the device is released. Returns the run's result, 0 for any
    // failure; engine::kRunStopped (no message, nothing saved) when the stop request ended it.
    int32_t start(const engine::BenchSettings& settings, bool batch, bool useExternalWave,
                  decltype(engine::RunContext::onSaved) onSaved = {},
                  decltype(engine::RunContext::onSaveFailed) onSaveFailed = {},
                  decltype(engine::RunContext::onSample) onSample = {});

    sound::TestDevice& device() { return *device_; }
    platform::Platform& platform() { return platform_; }
    platform::Host& host() { return host_; }
    engine::BenchLog& log() { return log_; }
    const std::string& cpuLine() const { return cpuLine_; }
    engine::RunProgress& progress() { return progress_; }

private:
    platform::Platform& platform_;
    platform::Host& host_;
    engine::BenchLog log_;
    std::unique_ptr<engine::IdleCounter> idleCounter_;
    std::unique_ptr<sound::TestDevice> device_;
    std::unique_ptr<sound::MotionThread> motion_;
    std::string cpuLine_;
    engine::RunProgress progress_;
    const std::atomic<int>* stopRequest_ = nullptr;
};

}  // namespace loadprobe::app
