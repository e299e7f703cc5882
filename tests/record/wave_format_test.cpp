/*
 * Checks the 44-byte header that waveHeader builds for a rate and a data size. Also checks that
 * kLargestDataBytes is the greatest whole-frame data size whose RIFF size still fits in 32 bits.
 */
#include <gtest/gtest.h>

#include <string>

#include "WaveBytes.h"
#include "record/WaveFormat.h"

namespace loadprobe::record::test {
namespace {

TEST(WaveFormatTest, HeaderIsTheCanonicalFortyFourBytes) {
    const auto header = waveHeader(48000, 4000);
    const std::string expected(
        "RIFF\xC4\x0F\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x80\xBB\x00\x00"
        "\x00\xEE\x02\x00\x04\x00\x10\x00"
        "data\xA0\x0F\x00\x00",
        44);
    EXPECT_EQ(std::string(header.begin(), header.end()), expected);
}

TEST(WaveFormatTest, LargestDataStillFitsTheRiffSize) {
    EXPECT_EQ(kLargestDataBytes % kBytesPerFrame, 0u);
    EXPECT_LE(kLargestDataBytes + kHeaderBytes - 8, UINT32_MAX);
    // One frame more would push the RIFF size past 32 bits.
    EXPECT_GT(kLargestDataBytes + kBytesPerFrame + kHeaderBytes - 8, uint64_t{UINT32_MAX});

    const auto header = waveHeader(44100, static_cast<uint32_t>(kLargestDataBytes));
    const Wave wave = parseWave(std::string(header.begin(), header.end()));
    // The RIFF size is the data size plus 36, which is the rest of the header after its first 8
    // bytes.
    EXPECT_EQ(wave.riffSize, 0xFFFFFFFCu);
    EXPECT_EQ(wave.dataSize, 0xFFFFFFD8u);
}

}  // namespace
}  // namespace loadprobe::record::test
