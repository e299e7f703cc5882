#include "sound/openal/LoopbackRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>

namespace loadprobe::sound::openal {

namespace {

// Behind by more than this many periods (the machine was busy), the renderer starts a new
// schedule instead of mixing the backlog in one burst.
constexpr int kMaxLagPeriods = 4;

// A ring-out ends with the first period whose loudest sample is below this (16-bit scale: a few
// steps above the dither), or after this long.
constexpr uint32_t kQuietPeak = 16;
constexpr uint32_t kMaxRingOutSeconds = 10;
// Times faster than real time a ring-out is mixed: slow enough for a writer to keep up with,
// fast enough to add little to the closing of a device.
constexpr int kRingOutPace = 8;

bool isTapFormat(const OutputFormat& f) {
    return f.bits == 16 && f.channels == 2;
}

// The largest magnitude of the first samples, each read by sampleAt on the 16-bit scale.
template <typename SampleAt>
uint32_t loudestOf(size_t samples, SampleAt sampleAt) {
    uint32_t loudest = 0;
    for (size_t i = 0; i < samples; ++i) {
        loudest = std::max<uint32_t>(loudest, static_cast<uint32_t>(std::abs(int{sampleAt(i)})));
    }
    return loudest;
}

}  // namespace

LoopbackRenderer::LoopbackRenderer(ALCdevice* device, const OutputFormat& format,
                                   RendererOptions options)
    : device_(device), tap_(std::move(options.tap)) {
    useFormat(format);
    if (!options.onDemand) thread_ = std::thread([this] { loop(); });
}

LoopbackRenderer::~LoopbackRenderer() {
    stopThread();
}

void LoopbackRenderer::stopThread() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LoopbackRenderer::ringOut() {
    // An on-demand renderer mixes what its caller asks for, and nothing more.
    if (!tap_ || !thread_.joinable()) return;
    stopThread();
    std::unique_lock lock(mutex_);
    const uint64_t most = uint64_t{format_.rate} * kMaxRingOutSeconds;
    for (uint64_t done = 0; done < most; done += kPeriodFrames) {
        mix(kPeriodFrames);
        if (lastPeak_.load(std::memory_order_relaxed) < kQuietPeak) return;
        wake_.wait_for(lock, period() / kRingOutPace);
    }
}

void LoopbackRenderer::reconfigure(const OutputFormat& format,
                                   const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
    useFormat(format);
}

// Every buffer is sized here, never while mixing: the mixing thread allocates nothing.
void LoopbackRenderer::useFormat(const OutputFormat& format) {
    format_ = format;
    const size_t bytes = size_t{kPeriodFrames} * format.frameBytes();
    output_.assign((bytes + 1) / 2, 0);
    if (tap_ && !isTapFormat(format)) {
        stereo16_.assign(size_t{kPeriodFrames} * 2, 0);
    } else {
        stereo16_.clear();
        stereo16_.shrink_to_fit();
    }
}

uint64_t LoopbackRenderer::renderNow(uint64_t frames) {
    if (thread_.joinable()) return 0;
    std::lock_guard lock(mutex_);
    for (uint64_t left = frames; left > 0;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(left, kPeriodFrames));
        mix(n);
        left -= n;
    }
    return frames;
}

void LoopbackRenderer::mix(uint32_t frames) {
    alcRenderSamplesSOFT(device_, output_.data(), static_cast<ALCsizei>(frames));
    renderedFrames_.fetch_add(frames, std::memory_order_relaxed);
    lastPeak_.store(peak(frames), std::memory_order_relaxed);
    if (tap_) handOn(frames);
}

// The tap hears 16-bit stereo: that output as it is, any other converted into stereo16_.
void LoopbackRenderer::handOn(uint32_t frames) {
    const size_t samples = size_t{frames} * 2;
    if (isTapFormat(format_)) {
        tap_->mixed(std::span<const int16_t>(output_.data(), samples), format_.rate);
        return;
    }
    const size_t last = format_.channels - 1u;
    for (size_t frame = 0; frame < frames; ++frame) {
        for (size_t channel = 0; channel < 2; ++channel) {
            stereo16_[frame * 2 + channel] =
                sample16(frame * format_.channels + std::min(channel, last));
        }
    }
    tap_->mixed(std::span<const int16_t>(stereo16_.data(), samples), format_.rate);
}

// The output's sample at index, on the 16-bit scale.
int16_t LoopbackRenderer::sample16(size_t index) const {
    if (format_.bits == 16) return output_[index];
    const auto* bytes = reinterpret_cast<const unsigned char*>(output_.data());
    return static_cast<int16_t>((int{bytes[index]} - 128) * 256);
}

uint32_t LoopbackRenderer::peak(uint32_t frames) const {
    const size_t samples = size_t{frames} * format_.channels;
    // The usual 16-bit output is read straight, without a test per sample.
    if (format_.bits == 16) return loudestOf(samples, [this](size_t i) { return output_[i]; });
    return loudestOf(samples, [this](size_t i) { return sample16(i); });
}

LoopbackRenderer::Clock::duration LoopbackRenderer::period() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kPeriodFrames) / static_cast<double>(format_.rate)));
}

void LoopbackRenderer::loop() {
    std::unique_lock lock(mutex_);
    Clock::time_point due = Clock::now();
    while (!stopRequested_) {
        mix(kPeriodFrames);
        due += period();
        const Clock::time_point now = Clock::now();
        if (now - due > kMaxLagPeriods * period()) due = now;
        wake_.wait_until(lock, due, [this] { return stopRequested_; });
    }
}

}  // namespace loadprobe::sound::openal
