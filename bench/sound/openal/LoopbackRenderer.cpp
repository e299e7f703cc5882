#include "sound/openal/LoopbackRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace loadprobe::sound::openal {

namespace {

// Behind by more than this many periods (the machine was busy), the renderer starts a new
// schedule instead of mixing the backlog in one burst.
constexpr int kMaxLagPeriods = 4;

}  // namespace

LoopbackRenderer::LoopbackRenderer(ALCdevice* device, uint32_t rate, uint32_t frameBytes,
                                   uint32_t bits)
    : device_(device), rate_(rate), bits_(bits), output_(size_t{kPeriodFrames} * frameBytes) {
    thread_ = std::thread([this] { loop(); });
}

LoopbackRenderer::~LoopbackRenderer() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LoopbackRenderer::reconfigure(uint32_t rate, uint32_t frameBytes, uint32_t bits,
                                   const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
    rate_ = rate;
    bits_ = bits;
    output_.assign(size_t{kPeriodFrames} * frameBytes, std::byte{});
}

LoopbackRenderer::Clock::duration LoopbackRenderer::period() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kPeriodFrames) / static_cast<double>(rate_)));
}

uint32_t LoopbackRenderer::peak() const {
    uint32_t loudest = 0;
    if (bits_ == 8) {
        for (const std::byte b : output_) {
            loudest = std::max<uint32_t>(loudest, std::abs(std::to_integer<int>(b) - 128) << 8);
        }
        return loudest;
    }
    for (size_t i = 0; i + 1 < output_.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, &output_[i], sizeof sample);
        loudest = std::max<uint32_t>(loudest, static_cast<uint32_t>(std::abs(int{sample})));
    }
    return loudest;
}

void LoopbackRenderer::loop() {
    std::unique_lock lock(mutex_);
    Clock::time_point due = Clock::now();
    while (!stopRequested_) {
        alcRenderSamplesSOFT(device_, output_.data(), static_cast<ALCsizei>(kPeriodFrames));
        renderedFrames_.fetch_add(kPeriodFrames, std::memory_order_relaxed);
        lastPeak_.store(peak(), std::memory_order_relaxed);
        due += period();
        const Clock::time_point now = Clock::now();
        if (now - due > kMaxLagPeriods * period()) due = now;
        wake_.wait_until(lock, due, [this] { return stopRequested_; });
    }
}

}  // namespace loadprobe::sound::openal
