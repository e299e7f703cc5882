#pragma once

// Drives a loopback device: mixes one update period at a time at the pace of real playback
// and discards the output, so the mixing load is what a sound card would cause.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

class LoopbackRenderer {
public:
    static constexpr uint32_t kPeriodFrames = 1024;

    // bits: 8 (unsigned) or 16 (signed) per sample.
    LoopbackRenderer(ALCdevice* device, uint32_t rate, uint32_t frameBytes, uint32_t bits);
    ~LoopbackRenderer();
    LoopbackRenderer(const LoopbackRenderer&) = delete;
    LoopbackRenderer& operator=(const LoopbackRenderer&) = delete;

    // Runs change (a device reset) while no period is being mixed, then goes on at the new
    // rate and frame size.
    void reconfigure(uint32_t rate, uint32_t frameBytes, uint32_t bits,
                     const std::function<void()>& change);
    uint64_t renderedFrames() const { return renderedFrames_.load(std::memory_order_relaxed); }
    // The loudest sample of the last period, on the 16-bit scale (0..32768): shows that the
    // mix holds sound without anyone listening.
    uint32_t lastPeak() const { return lastPeak_.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;

    void loop();
    Clock::duration period() const;
    uint32_t peak() const;

    ALCdevice* device_;
    uint32_t rate_;
    uint32_t bits_;
    std::vector<std::byte> output_;
    std::atomic<uint64_t> renderedFrames_{0};
    std::atomic<uint32_t> lastPeak_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    std::thread thread_;
};

}  // namespace loadprobe::sound::openal
