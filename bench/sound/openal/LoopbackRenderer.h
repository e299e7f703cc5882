#pragma once

// Drives a loopback device: mixes one update period at a time at the pace of real playback
// and discards the output, so the mixing load is what a sound card would cause. A tap, where
// there is one, hears every period as it is mixed. Opened on demand, the renderer has no
// thread and mixes only when asked.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/api/OutputTap.h"
#include "sound/openal/AlCommon.h"
#include "sound/openal/OutputFormat.h"
#include "sound/openal/RendererOptions.h"

namespace loadprobe::sound::openal {

class LoopbackRenderer {
public:
    static constexpr uint32_t kPeriodFrames = 1024;

    LoopbackRenderer(ALCdevice* device, const OutputFormat& format, RendererOptions options);
    ~LoopbackRenderer();
    LoopbackRenderer(const LoopbackRenderer&) = delete;
    LoopbackRenderer& operator=(const LoopbackRenderer&) = delete;

    // Runs change (a device reset) while no period is being mixed, then goes on in the new
    // format.
    void reconfigure(const OutputFormat& format, const std::function<void()>& change);
    // An on-demand renderer mixes this many frames now, a period at most at a time, and
    // answers how many it mixed; a renderer with a thread of its own mixes none here.
    uint64_t renderNow(uint64_t frames);
    // Once the sources are gone, a tap hears the mix ring out (a reverb's tail) as a sound card
    // would have played it had the device stayed open: mixed at once, faster than real time,
    // until it falls quiet. Ends the real-time thread; nothing without a tap or on demand.
    void ringOut();

    uint64_t renderedFrames() const { return renderedFrames_.load(std::memory_order_relaxed); }
    // The loudest sample of the last period, on the 16-bit scale (0..32768): shows that the
    // mix holds sound without anyone listening.
    uint32_t lastPeak() const { return lastPeak_.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;

    void loop();
    void stopThread();
    // With mutex_ held.
    void useFormat(const OutputFormat& format);
    void mix(uint32_t frames);
    void handOn(uint32_t frames);
    int16_t sample16(size_t index) const;
    uint32_t peak(uint32_t frames) const;
    Clock::duration period() const;

    ALCdevice* device_;
    OutputFormat format_;
    const std::shared_ptr<api::OutputTap> tap_;
    // One period as the device mixes it; 16-bit words keep 16-bit samples aligned.
    std::vector<int16_t> output_;
    // The tap's 16-bit stereo copy of an output in another format; empty when not needed.
    std::vector<int16_t> stereo16_;
    std::atomic<uint64_t> renderedFrames_{0};
    std::atomic<uint32_t> lastPeak_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    std::thread thread_;  // none on demand
};

}  // namespace loadprobe::sound::openal
