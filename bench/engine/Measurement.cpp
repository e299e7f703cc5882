/*
 * Runs the CPU-load measurements of a benchmark, either with no sound or with one sound mode
 * playing. Each measurement writes its headers into an XML set and sizes a sample store for the
 * whole duration. It then waits out a warm-up and samples the load meter once per sample interval.
 * Sampling ends when the countdown ends, the store fills, a stop is requested, or a sample or
 * device check fails. Samples go into the set only when no stop came and, for a sound mode, the
 * device was not lost. The result is 1 on success, kRunStopped, kRunDeviceLost, or a device call's
 * own failure code.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Results.h"
#include "engine/Run.h"
#include "engine/Texts.h"
#include "platform/Format.h"

namespace loadprobe::engine {

namespace {

// Gives an empty name when the current device is not in the device list.
std::string deviceName(const sound::ModeDevice& device) {
    const sound::DeviceInfo* info = device.devices().find(device.currentDevice());
    return info ? info->displayName : std::string();
}

void appendHeaders(TiXmlElement& set, TestMode mode, const std::string& device,
                   uint32_t bufferCount, int32_t sampleRate) {
    appendTextElement(set, text::kTestMode, modeText(mode));
    appendTextElement(set, text::kDeviceName, device);
    appendTextElement(set, text::kBufferCount, format("%d", static_cast<int>(bufferCount)));
    appendTextElement(set, text::kSampleRate, format("%d", sampleRate));
}

// Writes only the first count values; the rest of the pre-sized store is not reported.
void appendSamples(TiXmlElement& set, const std::vector<float>& store, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        TiXmlElement result(text::kResult);
        appendTextElement(result, text::kData,
                          format(text::kSampleFormat, static_cast<double>(store[i])));
        set.InsertEndChild(result);
    }
}

// Sized for the whole measurement before it starts, so the sampling loop never allocates.
std::vector<float> prepareStore(uint64_t durationMs) {
    // The cap of kMaxStoredSamples means a long run stops sampling once the store is full, before
    // its countdown ends.
    return std::vector<float>(std::min(samplesFor(durationMs), kMaxStoredSamples), 0.0f);
}

// Resets the shared progress before sampling starts; without a progress block it does nothing.
void announce(RunContext& ctx, TestMode mode, uint32_t sources, const std::vector<float>& store) {
    if (!ctx.progress) return;
    ctx.progress->samplesTaken = 0;
    ctx.progress->samplesExpected = store.size();
    ctx.progress->sources = sources;
    ctx.progress->mode = static_cast<int32_t>(mode);
}

size_t warmUpAndSample(RunContext& ctx, CpuLoadMeter& meter, uint64_t durationMs, TestMode mode,
                       std::vector<float>& store, const SampleCheck& check = {}) {
    PerfTimer timer(ctx.platform);
    // The warm-up sleep comes before the countdown starts, so it is not counted in durationMs.
    ctx.platform.sleep(kWarmUpMs);
    timer.startCountdown(durationMs);
    std::function<void(size_t)> onSample;
    if (ctx.onSample) onSample = [&ctx, mode](size_t taken) { ctx.onSample(mode, taken); };
    const size_t count = sampleSeries(ctx.platform, meter, timer, store,
                                      ctx.progress ? &ctx.progress->samplesTaken : nullptr,
                                      ctx.stopRequest, onSample, check);
    // Progress reads idle again after sampling, so a front end stops showing this mode as
    // measuring.
    if (ctx.progress) ctx.progress->mode = RunProgress::kIdle;
    return count;
}

}  // namespace

uint64_t durationMsOf(int32_t durationSeconds) {
    // Negative durations count as 0; 30 seconds gives 30000 ms.
    return durationSeconds < 0 ? 0 : static_cast<uint64_t>(durationSeconds) * 1000;
}

uint64_t samplesFor(uint64_t durationMs) {
    // Rounds up and returns at least 1, so 0 ms still gets one sample slot.
    return std::max<uint64_t>(1, (durationMs + kSampleIntervalMs - 1) / kSampleIntervalMs);
}

// OpenAL Soft mixes every kind of source from one pool of voices: a flat or software 3D source
// takes one as a hardware 3D source does.
uint32_t effectiveSourceCount(int32_t bufferCount, uint32_t voices, uint32_t buffers3d,
                              int32_t mode) {
    auto count = static_cast<uint32_t>(bufferCount);
    const bool hardware3D = mode == soundModeNumber(TestMode::DirectSound3DHardware) ||
                            mode == soundModeNumber(TestMode::DirectSound3DEax);
    const uint32_t limit = hardware3D ? buffers3d : voices;
    // For example, a bufferCount of 64 on a device with 32 voices in a non-3D mode gives 32, which
    // is then capped at kMaxBuffers. A device that is not found gives a limit of 0 and so 0
    // sources.
    if (count >= limit) count = limit;
    return std::min(count, sound::kMaxBuffers);
}

size_t sampleSeries(platform::Platform& platform, CpuLoadMeter& meter, PerfTimer& countdown,
                    std::vector<float>& store, std::atomic<uint32_t>* taken,
                    const std::atomic<int>* stop, const std::function<void(size_t)>& onSample,
                    const SampleCheck& check) {
    // The platform's sleep lasts its whole interval, a caught signal or not; the stop request
    // is looked at after it, so an interval cut short by the stop never becomes a sample.
    auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    auto kept = [&check] { return !check || check(); };
    size_t count = 0;
    float value = 0.0f;
    // The first sample is taken before the loop; if it fails or the check rejects it, nothing is
    // stored and 0 is returned.
    if (store.empty() || stopped() || !meter.sample(value) || !kept()) return 0;
    for (;;) {
        store[count++] = value;
        if (taken) taken->store(static_cast<uint32_t>(count), std::memory_order_relaxed);
        if (onSample) onSample(count);
        platform.sleep(kSampleIntervalMs);
        // These conditions are looked at after the sleep, so the sample just stored is kept even
        // when the countdown ended during that sleep.
        if (stopped() || !countdown.isRunning() || count == store.size()) break;
        // A sample that the meter fails or the check rejects is not stored; the loop ends with
        // count unchanged.
        if (!meter.sample(value) || !kept()) break;
    }
    return count;
}

int32_t measureEmpty(RunContext& ctx, CpuLoadMeter& meter, uint64_t durationMs, TiXmlElement& set) {
    appendHeaders(set, TestMode::Empty, deviceName(ctx.device), 0, 0);
    std::vector<float> store = prepareStore(durationMs);
    announce(ctx, TestMode::Empty, 0, store);
    const size_t count = warmUpAndSample(ctx, meter, durationMs, TestMode::Empty, store);
    // A stop discards every sample, though the headers are already in set.
    if (stopRequested(ctx)) return kRunStopped;
    appendSamples(set, store, count);
    return 1;
}

int32_t measureMode(RunContext& ctx, CpuLoadMeter& meter, uint64_t durationMs, TiXmlElement& set,
                    int32_t device, int32_t sampleRate, int32_t bufferCount, int32_t mode,
                    bool useExternalWave) {
    const sound::DeviceInfo* info = ctx.device.devices().find(device);
    const uint32_t sources = effectiveSourceCount(bufferCount, info ? info->buffers : 0,
                                                  info ? info->buffers3d : 0, mode);
    // Headers are written before the device is prepared, so a failed prepare or source creation
    // returns with them already in set.
    appendHeaders(set, soundModeOf(mode), deviceName(ctx.device), sources, sampleRate);
    std::vector<float> store = prepareStore(durationMs);

    int32_t result = ctx.device.PrepareDevice(ctx.window, device, sampleRate, mode);
    // Any result other than 1 is a device failure and is returned as it is.
    if (result != 1) return result;
    ctx.log.logLine(format(text::kAllocatingBuffers, static_cast<int>(sources)));
    result = ctx.device.CreateSources(sources, sampleRate, mode, useExternalWave);
    if (result != 1) return result;
    ctx.device.PlayAll();
    announce(ctx, soundModeOf(mode), sources, store);

    bool lost = false;
    const size_t count =
        warmUpAndSample(ctx, meter, durationMs, soundModeOf(mode), store, [&ctx, &lost] {
            // After each sample, checks whether the device reports a lost buffer; a lost device
            // ends sampling without storing that sample.
            lost = ctx.device.CheckConnection() == sound::api::kErrBufferLost;
            return !lost;
        });
    // Playback is stopped and the device released on every path after sampling, before the outcome
    // is decided.
    ctx.device.StopAll();
    ctx.device.ReleaseDevice();
    // A measurement cut short is no measurement: its samples are dropped with the run. A
    // stop comes first: a check cut short by it may have answered that the device is lost.
    if (stopRequested(ctx)) return kRunStopped;
    if (lost) {
        ctx.log.logLine(
            format(text::kDeviceLost, static_cast<int>(device), deviceName(ctx.device).c_str()));
        return kRunDeviceLost;
    }
    appendSamples(set, store, count);
    return 1;
}

}  // namespace loadprobe::engine
