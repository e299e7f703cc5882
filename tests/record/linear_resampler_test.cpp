/*
 * Checks the linear resampler through its reset, process and flush calls. Output lengths must
 * follow the rate ratio, and doubled ramps must gain interpolated midpoints. Splitting the input
 * into uneven periods must change no sample, and reset must drop what an earlier stream left
 * behind. Every input is a stereo ramp whose right channel negates the left, so mixing the
 * channels together would show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "record/LinearResampler.h"

namespace loadprobe::record::test {
namespace {

// Stereo frames whose left channel is a ramp step, 2 step, ... and whose right is its negation.
std::vector<int16_t> ramp(size_t frames, int16_t step, int16_t first = 0) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
        // With step 100 and first 0, frames 0 to 4 give left 0, 100, 200, 300, 400 and right 0,
        // -100, -200, -300, -400.
        const auto value = static_cast<int16_t>(first + step * static_cast<int16_t>(i));
        samples.push_back(value);
        samples.push_back(static_cast<int16_t>(-value));
    }
    return samples;
}

std::vector<int16_t> leftOf(const std::vector<int16_t>& samples) {
    std::vector<int16_t> left;
    for (size_t i = 0; i < samples.size(); i += 2) left.push_back(samples[i]);
    return left;
}

// Process followed by flush on one fresh resampler is the reference the other tests compare
// against; flush appends the tail that process alone does not emit.
std::vector<int16_t> resampleWhole(uint32_t from, uint32_t to, const std::vector<int16_t>& in) {
    LinearResampler resampler;
    resampler.reset(from, to);
    std::vector<int16_t> out;
    resampler.process(in, out);
    resampler.flush(out);
    return out;
}

TEST(LinearResamplerTest, DoublingARampFillsInTheMidpointsAndKeepsTheLength) {
    const auto out = resampleWhole(22050, 44100, ramp(5, 100));
    // Five frames doubled give ten: each step of 100 is halved, and the last input frame, 400, is
    // repeated for the half frame that has no later neighbour.
    EXPECT_EQ(leftOf(out), (std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 350, 400, 400}));
    // The right channel staying the negation of the left shows each channel is interpolated on its
    // own.
    for (size_t i = 0; i < out.size(); i += 2) EXPECT_EQ(out[i + 1], -out[i]) << i;
}

TEST(LinearResamplerTest, OutputLengthFollowsTheRatio) {
    struct Case {
        uint32_t from, to;
        size_t frames, expected;
    };
    // Expected counts are frames times to over from, rounded up: 7 frames from 96000 to 48000 is
    // 3.5, which gives 4.
    const Case cases[] = {
        {22050, 44100, 1000, 2000}, {48000, 44100, 4800, 4410}, {44100, 48000, 441, 480},
        {32000, 48000, 1001, 1502},  // 1001 * 1.5 = 1501.5: the last half frame counts whole
        {96000, 48000, 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        EXPECT_EQ(resampleWhole(c.from, c.to, ramp(c.frames, 1)).size() / 2, c.expected);
    }
}

TEST(LinearResamplerTest, PeriodsComeOutExactlyAsTheWholeStream) {
    const auto whole = ramp(1000, 7, -3000);
    for (const auto& [from, to] :
         {std::pair{22050u, 44100u}, std::pair{48000u, 44100u}, std::pair{44100u, 48000u}}) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        LinearResampler resampler;
        resampler.reset(from, to);
        std::vector<int16_t> pieces;
        // Uneven periods, a single frame and an empty one among them.
        size_t at = 0;
        // The sizes sum to 1000 frames, so the pieces cover the whole ramp exactly once, as the
        // ASSERT_EQ below checks.
        for (const size_t frames : {1u, 0u, 333u, 2u, 511u, 153u}) {
            // Offsets and lengths are in samples, two per frame of interleaved stereo.
            resampler.process(std::span(whole).subspan(at * 2, frames * 2), pieces);
            at += frames;
        }
        ASSERT_EQ(at, 1000u);
        resampler.flush(pieces);
        // Matching the one-call result shows the resampler carries its position and last frame
        // across process calls.
        EXPECT_EQ(pieces, resampleWhole(from, to, whole));
    }
}

TEST(LinearResamplerTest, ResetForgetsTheEarlierStream) {
    LinearResampler resampler;
    resampler.reset(22050, 44100);
    std::vector<int16_t> out;
    resampler.process(ramp(3, 1000, 5000), out);
    resampler.reset(22050, 44100);
    // The first stream's output is thrown away, so the doubled second ramp alone must come out,
    // with nothing of the 5000 ramp before it.
    out.clear();
    resampler.process(ramp(2, 100), out);
    resampler.flush(out);
    EXPECT_EQ(leftOf(out), (std::vector<int16_t>{0, 50, 100, 100}));
}

}  // namespace
}  // namespace loadprobe::record::test
