#include "sound/openal/LoopbackRenderer.h"

namespace loadprobe::sound::openal {

namespace {

// Behind by more than this many periods (the machine was busy), the renderer starts a new
// schedule instead of mixing the backlog in one burst.
constexpr int kMaxLagPeriods = 4;

}  // namespace

LoopbackRenderer::LoopbackRenderer(ALCdevice* device, uint32_t rate, uint32_t frameBytes)
    : device_(device), rate_(rate), output_(size_t{kPeriodFrames} * frameBytes) {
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

void LoopbackRenderer::reconfigure(uint32_t rate, uint32_t frameBytes,
                                   const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
    rate_ = rate;
    output_.assign(size_t{kPeriodFrames} * frameBytes, std::byte{});
}

LoopbackRenderer::Clock::duration LoopbackRenderer::period() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kPeriodFrames) / static_cast<double>(rate_)));
}

void LoopbackRenderer::loop() {
    std::unique_lock lock(mutex_);
    Clock::time_point due = Clock::now();
    while (!stopRequested_) {
        alcRenderSamplesSOFT(device_, output_.data(), static_cast<ALCsizei>(kPeriodFrames));
        renderedFrames_.fetch_add(kPeriodFrames, std::memory_order_relaxed);
        due += period();
        const Clock::time_point now = Clock::now();
        if (now - due > kMaxLagPeriods * period()) due = now;
        wake_.wait_until(lock, due, [this] { return stopRequested_; });
    }
}

}  // namespace loadprobe::sound::openal
