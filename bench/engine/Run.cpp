#include "engine/Run.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "engine/Results.h"
#include "engine/Texts.h"
#include "platform/Format.h"

namespace loadprobe::engine {

namespace {

// A short low beep says there was nothing to measure; a high then a lower one end a run.
void nothingToDoBeep(platform::Host& host) {
    host.beep(100, 1);
}
void closingBeeps(platform::Host& host) {
    host.beep(1000, 1);
    host.beep(500, 5);
}

// Undoes a step of the run when an exception (a failed allocation) leaves the scope, and only
// then: the ordinary exits keep their own order and log lines. The undo writes no log line,
// as it may run where memory is short.
template <typename Undo>
class OnUnwind {
public:
    explicit OnUnwind(Undo undo) : undo_(std::move(undo)) {}
    OnUnwind(const OnUnwind&) = delete;
    OnUnwind& operator=(const OnUnwind&) = delete;
    ~OnUnwind() {
        if (std::uncaught_exceptions() <= entered_) return;
        try {
            undo_();
        } catch (...) {
            // Already unwinding: the exception under way is the one to report.
        }
    }

private:
    Undo undo_;
    int entered_ = std::uncaught_exceptions();
};

bool anyModeSelected(const BenchSettings& s) {
    return s.test2D != 0 || s.test3DSoftware != 0 || s.test3DHardware != 0 || s.test3DEax != 0;
}

void logThreadCall(BenchLog& log, int32_t previous, const char* done, const char* failed) {
    if (previous == -1) {
        log.logLine(failed);
    } else {
        log.logLine(format(done, static_cast<int>(previous)));
    }
}

struct ModeStep {
    const char* line;
    int32_t BenchSettings::*flag;
    TestMode mode;
};

constexpr ModeStep kModeSteps[] = {
    {text::kTest1, &BenchSettings::test2D, TestMode::DirectSound2D},
    {text::kTest2, &BenchSettings::test3DSoftware, TestMode::DirectSound3DSoftware},
    {text::kTest3, &BenchSettings::test3DHardware, TestMode::DirectSound3DHardware},
    {text::kTest4, &BenchSettings::test3DEax, TestMode::DirectSound3DEax},
};

// The measurements of a run with the motion thread paused around the idle baseline; returns
// 1, the failing measurement's result, or kRunStopped.
int32_t measureAll(RunContext& ctx, CpuLoadMeter& meter, const BenchSettings& settings,
                   bool useExternalWave, ResultSets& sets) {
    ctx.log.logLine(text::kTest0);
    const uint64_t durationMs = durationMsOf(settings.durationSeconds);

    logThreadCall(ctx.log, ctx.motion.suspend(), text::kSuspendThread, text::kSuspendFailed);
    int32_t result = 0;
    {
        const OnUnwind resumeMotion([&ctx] { ctx.motion.resume(); });
        result = measureEmpty(ctx, meter, durationMs, sets[TestMode::Empty]);
    }
    // Resumed even when stopped: the thread must be able to reach its end at shutdown.
    logThreadCall(ctx.log, ctx.motion.resume(), text::kResumeThread, text::kResumeFailed);
    if (result != 1) return result;

    for (const ModeStep& step : kModeSteps) {
        if (stopRequested(ctx)) return kRunStopped;
        ctx.log.logLine(step.line);
        if (settings.*step.flag == 0) continue;
        result = measureMode(ctx, meter, durationMs, sets[step.mode], settings.device,
                             settings.sampleRate, settings.bufferCount, soundModeNumber(step.mode),
                             useExternalWave);
        if (result != 1) return result;
    }
    return 1;
}

// A batch pass plays no more sources than the device has voices, as its measurements do.
int32_t passSources(int32_t count, const sound::DeviceInfo* info) {
    if (info == nullptr) return count;
    return std::min(count, static_cast<int32_t>(std::min(info->buffers, sound::kMaxBuffers)));
}

}  // namespace

int32_t runBenchmark(RunContext& ctx, BenchSettings settings, bool inBatch, bool useExternalWave) {
    if (stopRequested(ctx)) return kRunStopped;
    if (!anyModeSelected(settings)) {
        nothingToDoBeep(ctx.host);
        return 1;
    }
    ctx.log.logLine(text::kInitializeScreen);
    if (!ctx.host.enterTestScreen()) return 0;
    ResultSets sets;
    int32_t result = 0;
    {
        const OnUnwind leaveScreen([&ctx] { ctx.host.leaveTestScreen(); });
        ctx.host.flushDrawing();
        std::fflush(nullptr);
        raiseRunPriority(ctx.platform, ctx.log);
        const OnUnwind normalPriority([&ctx] {
            ctx.platform.setProcessPriority(platform::PriorityClass::Normal);
            ctx.platform.setThreadPriority(platform::ThreadPriority::Normal);
        });
        CpuLoadMeter meter(ctx.platform, ctx.idleCounter);
        meter.start();
        result = measureAll(ctx, meter, settings, useExternalWave, sets);
        if (result == 1) ctx.log.logLine(text::kEmptyLine);
        meter.stop();
    }
    if (result != 1) {
        ctx.host.leaveTestScreen();
        return result;
    }

    restorePriority(ctx.platform, ctx.log);
    ctx.log.logLine(text::kRestoreScreen);
    ctx.host.leaveTestScreen();
    const SavedResults saved =
        saveResults(ctx.platform, ctx.host, ctx.cpuLine, settings, sets, inBatch, useExternalWave);
    if (ctx.onSaved && !saved.file.empty()) ctx.onSaved(settings, sets, saved.file);
    if (ctx.onSaveFailed && !saved.failure.empty()) ctx.onSaveFailed(saved.failure);
    if (!inBatch) closingBeeps(ctx.host);
    return 1;
}

int32_t runBatch(RunContext& ctx, BenchSettings settings, bool useExternalWave) {
    ctx.log.logLine(text::kBatchStart);
    settings.test3DSoftware = 0;
    const sound::DeviceInfo* info = ctx.device.devices().find(settings.device);
    const int32_t counts[] = {8, 16, 24, 32, static_cast<int32_t>(info ? info->buffers3d : 0)};
    int32_t pass = 0;
    for (const int32_t count : counts) {
        if (stopRequested(ctx)) return kRunStopped;
        settings.bufferCount = passSources(count, info);
        if (ctx.progress) ctx.progress->batchPass = ++pass;
        ctx.log.logLine(format(text::kBatchPass, static_cast<int>(settings.bufferCount)));
        const int32_t result = runBenchmark(ctx, settings, true, useExternalWave);
        if (result != 1) return result;
    }
    ctx.log.logLine(text::kBatchEnd);
    closingBeeps(ctx.host);
    return 1;
}

}  // namespace loadprobe::engine
