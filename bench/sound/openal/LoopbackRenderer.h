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

    LoopbackRenderer(ALCdevice* device, uint32_t rate, uint32_t frameBytes);
    ~LoopbackRenderer();
    LoopbackRenderer(const LoopbackRenderer&) = delete;
    LoopbackRenderer& operator=(const LoopbackRenderer&) = delete;

    // Runs change (a device reset) while no period is being mixed, then goes on at the new
    // rate and frame size.
    void reconfigure(uint32_t rate, uint32_t frameBytes, const std::function<void()>& change);
    uint64_t renderedFrames() const { return renderedFrames_.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;

    void loop();
    Clock::duration period() const;

    ALCdevice* device_;
    uint32_t rate_;
    std::vector<std::byte> output_;
    std::atomic<uint64_t> renderedFrames_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    std::thread thread_;
};

}  // namespace loadprobe::sound::openal
