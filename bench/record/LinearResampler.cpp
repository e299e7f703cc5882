/*
 * Walks a fixed-point position through the input: each output frame lies at position_ / to_ input
 * frames, and the remainder weights the mix of the two frames around it. process steps from_ per
 * output frame, then carries the period's last frame and the leftover position into the next
 * period. flush pads the tail and resets.
 */
#include "record/LinearResampler.h"

#include <cmath>

namespace loadprobe::record {

void LinearResampler::reset(uint32_t from, uint32_t to) {
    from_ = from;
    to_ = to;
    // The first output frame is the stream's first input frame itself.
    position_ = to;
    carried_ = {};
}

LinearResampler::Frame LinearResampler::at(std::span<const int16_t> stereoFrames,
                                           uint64_t index) const {
    if (index == 0) return carried_;
    const size_t sample = (index - 1) * 2;
    return {stereoFrames[sample], stereoFrames[sample + 1]};
}

int16_t LinearResampler::between(int16_t a, int16_t b, uint64_t weightOfB) const {
    const double mixed = static_cast<double>(a) * static_cast<double>(to_ - weightOfB) +
                         static_cast<double>(b) * static_cast<double>(weightOfB);
    // With to_ 48000, weight 12000, a 0 and b 100: mixed is 1,200,000, and dividing by 48000 and
    // rounding gives 25.
    return static_cast<int16_t>(std::lround(mixed / to_));
}

void LinearResampler::process(std::span<const int16_t> stereoFrames, std::vector<int16_t>& out) {
    const uint64_t frames = stereoFrames.size() / 2;
    if (frames == 0 || to_ == 0) return;
    const uint64_t end = frames * to_;
    for (; position_ < end; position_ += from_) {
        const uint64_t index = position_ / to_;
        const uint64_t weight = position_ % to_;
        const Frame a = at(stereoFrames, index);
        const Frame b = at(stereoFrames, index + 1);
        out.push_back(between(a.left, b.left, weight));
        out.push_back(between(a.right, b.right, weight));
    }
    // Rebases the position so this period's last frame, carried as index 0, is where the next
    // period's counting starts.
    position_ -= end;
    carried_ = at(stereoFrames, frames);
}

void LinearResampler::flush(std::vector<int16_t>& out) {
    if (to_ == 0) return;
    for (; position_ < to_; position_ += from_) {
        out.push_back(carried_.left);
        out.push_back(carried_.right);
    }
    reset(from_, to_);
}

}  // namespace loadprobe::record
