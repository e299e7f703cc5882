#pragma once

// Brings stereo frames from one rate to another by linear interpolation between neighbouring
// input frames. What lies between one period's last frame and the next period's first is
// carried over, so a stream cut into periods comes out exactly as it would whole.

#include <cstdint>
#include <span>
#include <vector>

namespace loadprobe::record {

class LinearResampler {
public:
    // Starts a new stream from `from` Hz to `to` Hz: nothing of an earlier one is carried over.
    void reset(uint32_t from, uint32_t to);
    uint32_t from() const { return from_; }

    // Appends to `out` every output frame that the frames seen so far decide.
    void process(std::span<const int16_t> stereoFrames, std::vector<int16_t>& out);
    // Ends the stream: the output frames that fall after its last input frame hold that frame, so
    // the stream keeps its length.
    void flush(std::vector<int16_t>& out);

private:
    struct Frame {
        int16_t left = 0;
        int16_t right = 0;
    };
    Frame at(std::span<const int16_t> stereoFrames, uint64_t index) const;
    int16_t between(int16_t a, int16_t b, uint64_t weightOfB) const;

    uint32_t from_ = 0;
    uint32_t to_ = 0;
    // The next output frame's place in the input, in 1/to_ input frames, counted from the frame
    // carried over from the period before (index 0; the new period's frames are 1..n).
    uint64_t position_ = 0;
    Frame carried_;
};

}  // namespace loadprobe::record
