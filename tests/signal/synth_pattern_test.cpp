/*
 * Tests GenerateSynthPattern, a deterministic table of 256 by 256 four-byte words, 262144 bytes in
 * all. In each case traced here, word i + 256·j holds a value v three times and then a zero, with
 * v equal to i AND j. Read as little-endian 16-bit samples, each word plays as 257·v and then v.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "signal/SynthPattern.h"

namespace loadprobe::signal {
namespace {

TEST(SynthPatternTest, KnownBytesOfThePattern) {
    const std::vector<uint8_t> pattern = GenerateSynthPattern();
    ASSERT_EQ(pattern.size(), 262144u);
    ASSERT_EQ(pattern.size(), kPatternBytes);
    // Row j = 0 is silent.
    for (size_t at = 0; at < 1024; ++at) ASSERT_EQ(pattern[at], 0) << at;
    // Row j = 1 alternates v = 0 and v = 1: word 257 is the first with bytes 1, 1, 1, 0.
    EXPECT_EQ((std::vector<uint8_t>(pattern.begin() + 1024, pattern.begin() + 1032)),
              (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ((std::vector<uint8_t>(pattern.end() - 4, pattern.end())),
              (std::vector<uint8_t>{255, 255, 255, 0}));
}

TEST(SynthPatternTest, WordIPlus256JHoldsIAndJThreeTimes) {
    struct Cell {
        uint32_t i, j;
        uint8_t v;
    };
    for (const Cell c : {Cell{0xF0, 0x3C, 0x30}, Cell{0x0F, 0xF0, 0}, Cell{0xAB, 0xFF, 0xAB},
                         Cell{0xFF, 0x81, 0x81}, Cell{0x7E, 0x66, 0x66}}) {
        SCOPED_TRACE(::testing::Message() << "i=" << c.i << " j=" << c.j);
        const std::vector<uint8_t> pattern = GenerateSynthPattern();
        // Each word takes 4 bytes, so word i + 256·j starts at byte 4·(i + 256·j).
        const size_t at = 4 * (c.i + 256 * c.j);
        EXPECT_EQ((std::vector<uint8_t>(pattern.begin() + at, pattern.begin() + at + 4)),
                  (std::vector<uint8_t>{c.v, c.v, c.v, 0}));
    }
}

TEST(SynthPatternTest, PlaysAsSamples257VThenV) {
    const std::vector<uint8_t> pattern = GenerateSynthPattern();
    const auto sample = [&](size_t n) {
        return static_cast<int16_t>(pattern[2 * n] | pattern[2 * n + 1] << 8);
    };
    // Word 257 starts at byte 1028, which is sample 514. Its bytes 1, 1 give 257, and the next
    // two, 1, 0, give 1.
    EXPECT_EQ(sample(512 + 2), 257);  // word 257: v = 1
    EXPECT_EQ(sample(512 + 3), 1);
    // The last word's bytes 255, 255 read as int16 give -1, and its bytes 255, 0 give 255.
    EXPECT_EQ(sample(131070), -1);
    EXPECT_EQ(sample(131071), 255);
    // A second call yields the same bytes.
    EXPECT_EQ(GenerateSynthPattern(), pattern);
}

}  // namespace
}  // namespace loadprobe::signal
