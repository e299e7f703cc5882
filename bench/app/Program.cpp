#include "app/Program.h"

#include <new>

#include "cpuid/CpuInfo.h"
#include "cpuid/Texts.h"
#include "engine/SessionIdleCounter.h"
#include "engine/Texts.h"
#include "platform/Format.h"
#include "sound/MotionThread.h"

namespace loadprobe::app {

namespace {

// Written where memory ran out, so the line itself may fail to be written: the fatal
// message still follows.
void logOutOfMemory(engine::BenchLog& log) {
    try {
        log.logLine(engine::text::kOutOfMemory);
    } catch (...) {
    }
}

}  // namespace

std::string identifyProcessor(platform::Platform& platform) {
    try {
        cpuid::CpuInfo info(platform);
        info.identify();
        const int64_t clockHz = info.measureClock(kClockWindowMs);
        // The clock is scaled in single precision, as the processor line always was.
        const float mhz = static_cast<float>(clockHz) * 1e-6f;
        std::string line =
            format(cpuid::text::kCpuLineFormat, info.fullName.c_str(), static_cast<double>(mhz));
        if (line.size() > kMaxCpuLine) line.resize(kMaxCpuLine);
        return line;
    } catch (...) {
        return cpuid::text::kUnknownCpu;
    }
}

Program::Program(platform::Platform& platform, platform::Host& host,
                 sound::api::SoundSystem& system, std::unique_ptr<engine::IdleCounter> idleCounter,
                 RunLogStart logStart)
    : platform_(platform), host_(host), log_(platform), idleCounter_(std::move(idleCounter)) {
    if (logStart == RunLogStart::Now) {
        log_.deleteLog();
    } else {
        log_.hold();
    }
    device_ =
        std::make_unique<sound::TestDevice>(system, log_, host_, sound::TestDevice::Sleep{},
                                            [&platform] { return platform.availableMemory(); });
    log_.logLine(kCreateAudioThread);
    // The motion thread raises itself, and is raised before this goes on; the real-time class
    // the clock measurement takes next is the main thread's own and never reaches it.
    motion_ = std::make_unique<sound::MotionThread>(
        *device_, [&platform] { platform.setThreadPriority(platform::ThreadPriority::Highest); });
    log_.logLine(kAudioThreadOk);
    cpuLine_ = identifyProcessor(platform_);
    engine::restorePriority(platform_, log_);
    if (!idleCounter_) idleCounter_ = std::make_unique<engine::SessionIdleCounter>(platform_);
}

Program::~Program() {
    disableMotion();
    log_.logLine(kTerminateAudioThread);
    motion_->stop();
    device_->Done();
}

void Program::enableMotion() {
    sound::motionEnabled = true;
}

void Program::disableMotion() {
    sound::motionEnabled = false;
}

int32_t Program::start(const engine::BenchSettings& settings, bool batch, bool useExternalWave,
                       decltype(engine::RunContext::onSaved) onSaved,
                       decltype(engine::RunContext::onSaveFailed) onSaveFailed,
                       decltype(engine::RunContext::onSample) onSample) {
    engine::RunContext ctx{platform_,
                           host_,
                           log_,
                           *device_,
                           *motion_,
                           *idleCounter_,
                           cpuLine_,
                           0,
                           &progress_,
                           std::move(onSaved),
                           std::move(onSaveFailed)};
    ctx.stopRequest = stopRequest_;
    ctx.onSample = std::move(onSample);
    // The results file names what the sources really play: the internal pattern when the
    // wave file was asked for but is missing or was refused.
    const bool externalWave = device_->playsExternalWave(useExternalWave);
    int32_t result = 0;
    try {
        result = batch ? engine::runBatch(ctx, settings, externalWave)
                       : engine::runBenchmark(ctx, settings, false, externalWave);
    } catch (const std::bad_alloc&) {
        // The run has undone its own steps on the way out; the device is released below.
        logOutOfMemory(log_);
    }
    if (result == 0 || result == engine::kRunDeviceLost) {
        host_.messageBox(result == 0 ? kFatalText : engine::text::kDeviceLostFatal, kFatalTitle,
                         platform::MessageIcon::Error);
        device_->ReleaseDevice();
        return 0;
    }
    return result;
}

}  // namespace loadprobe::app
