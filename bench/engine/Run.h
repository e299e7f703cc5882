#pragma once

// A benchmark run (idle baseline plus the selected sound modes, then the results file), the
// two measurements it is made of, and the batch of runs over a series of source counts.

#include <tinyxml.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/BenchLog.h"
#include "engine/BenchSettings.h"
#include "engine/CpuLoadMeter.h"
#include "engine/IdleCounter.h"
#include "engine/PerfTimer.h"
#include "engine/Results.h"
#include "engine/RunProgress.h"
#include "platform/Host.h"
#include "platform/Platform.h"
#include "platform/SafePointThread.h"
#include "sound/ModeDevice.h"

namespace loadprobe::engine {

// Everything a run reaches outside itself.
struct RunContext {
    platform::Platform& platform;
    platform::Host& host;
    BenchLog& log;
    sound::ModeDevice& device;
    platform::Suspendable& motion;
    IdleCounter& idleCounter;
    std::string cpuLine;
    sound::WindowHandle window = 0;
    RunProgress* progress = nullptr;  // optional
    // Told about every results file a run saved, with the sets it holds; optional.
    std::function<void(const BenchSettings&, const ResultSets&, const std::string& file)> onSaved =
        {};
    // Told when a results file could not be saved, with the reason in one line; optional.
    std::function<void(const std::string& failure)> onSaveFailed = {};
    // Non-zero once the front end wants the run to end (the terminal's stop signals); looked
    // at before every sample and between measurements and passes. Optional.
    const std::atomic<int>* stopRequest = nullptr;
    // Told right after each sample a measurement takes, with its mode and how many samples it
    // has taken (1 for its first), on the run's thread; optional.
    std::function<void(TestMode mode, size_t taken)> onSample = {};
};

// The result of a run, a measurement or a batch that ended on a stop request: not a failure
// (nothing went wrong, the log has no reason to give) and not a result (nothing is saved).
inline constexpr int32_t kRunStopped = -1;
// The result of a run or measurement whose device was lost while a mode measured: a failure,
// logged, with nothing saved; the front end's fatal message says what happened.
inline constexpr int32_t kRunDeviceLost = -2;

inline bool stopRequested(const RunContext& ctx) {
    return ctx.stopRequest != nullptr && ctx.stopRequest->load(std::memory_order_relaxed) != 0;
}

inline constexpr uint32_t kWarmUpMs = 2000;
inline constexpr uint32_t kSampleIntervalMs = 500;
// The sample store never grows past this (about 97 days of samples), whatever was typed.
inline constexpr uint64_t kMaxStoredSamples = 1u << 24;

// Measurement length in ms; negative durations count as 0 and nothing wraps.
uint64_t durationMsOf(int32_t durationSeconds);
// Samples a countdown of durationMs yields: ceil(durationMs / 500), at least 1.
uint64_t samplesFor(uint64_t durationMs);
// Sources a sound mode plays: bufferCount, capped by buffers3d in modes 2 and 3, by the device's
// voices in the others, and at 128.
uint32_t effectiveSourceCount(int32_t bufferCount, uint32_t voices, uint32_t buffers3d,
                              int32_t mode);

// Asked before each sample is kept; false ends the series without that sample.
using SampleCheck = std::function<bool()>;

// Takes samples every 500 ms until the countdown is over, the store is full, a stop is
// requested (no sample is taken after the request) or the check refuses a sample; counts them
// into taken when given, and tells onSample the count after each sample.
size_t sampleSeries(platform::Platform& platform, CpuLoadMeter& meter, PerfTimer& countdown,
                    std::vector<float>& store, std::atomic<uint32_t>* taken = nullptr,
                    const std::atomic<int>* stop = nullptr,
                    const std::function<void(size_t taken)>& onSample = {},
                    const SampleCheck& check = {});

// Both return kRunStopped, the set unfinished and the device released, when a stop was
// requested before their last sample was kept. measureMode asks the device at each sample
// whether it is still there, and returns kRunDeviceLost, the device released and the loss
// logged, once it is not.
int32_t measureEmpty(RunContext& ctx, CpuLoadMeter& meter, uint64_t durationMs, TiXmlElement& set);
int32_t measureMode(RunContext& ctx, CpuLoadMeter& meter, uint64_t durationMs, TiXmlElement& set,
                    int32_t device, int32_t sampleRate, int32_t bufferCount, int32_t mode,
                    bool useExternalWave);

int32_t runBenchmark(RunContext& ctx, BenchSettings settings, bool inBatch, bool useExternalWave);
int32_t runBatch(RunContext& ctx, BenchSettings settings, bool useExternalWave);

}  // namespace loadprobe::engine
