/*
 * Tests WaveFileReader over in-memory RIFF images. Open finds the fmt and data chunks and refuses
 * formats that cannot play, while Read and ReadRest hand out the data chunk's bytes. Failures
 * reach the RecordingHost as console text or a message box. Reads stop at the data chunk's end and
 * fill what lies past it with zeros. A data chunk that claims more than the image holds ends in a
 * console report of the bytes actually got, after which the reader is closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal/WaveFileReader.h"
#include "support/RecordingHost.h"
#include "support/RiffBytes.h"

namespace loadprobe::signal {
namespace {

using testing::bytesOf;
using testing::chunk;
using testing::chunkHeader;
using testing::le16;
using testing::le32;
using testing::riff;

class WaveFileReaderTest : public ::testing::Test {
protected:
    bool open(std::string bytes) {
        image_ = std::move(bytes);
        return reader.Open(memorySource(bytesOf(image_)));
    }
    // Reads count bytes into a buffer that starts out as 0xAA bytes.
    std::string read(size_t count) {
        // The 0xAA bytes mark what the reader leaves untouched, so zeros in the result show bytes
        // it cleared.
        std::string out(count, '\xAA');
        lastRead = reader.Read({reinterpret_cast<uint8_t*>(out.data()), out.size()});
        return out;
    }

    testing::RecordingHost host;
    WaveFileReader reader{host};
    bool lastRead = false;

private:
    std::string image_;
};

TEST_F(WaveFileReaderTest, FormatFieldsComeFromTheFirstSixteenBytes) {
    // The fmt data is 16 standard bytes, then a size of 22 and an extension; only the first 16
    // bytes land in WaveFormat.
    const std::string fmt = le16(0xFFFE) + le16(3) + le32(96000) + le32(0x01020304) + le16(12) +
                            le16(24) + le16(22) + "extension";
    ASSERT_TRUE(open(riff("WAVE", chunk("fmt ", fmt) + chunk("data", ""))));
    const WaveFormat& f = reader.format();
    EXPECT_EQ(f.formatTag, 0xFFFE);
    EXPECT_EQ(f.channels, 3);
    EXPECT_EQ(f.samplesPerSecond, 96000u);
    EXPECT_EQ(f.averageBytesPerSecond, 0x01020304u);
    EXPECT_EQ(f.blockAlign, 12);
    EXPECT_EQ(f.bitsPerSample, 24);
    // An empty data chunk still opens, with a size of 0.
    EXPECT_EQ(reader.dataSize(), 0);
}

TEST_F(WaveFileReaderTest, ReadsHandOutTheDataInPiecesAndClearPastItsEnd) {
    ASSERT_TRUE(
        open(riff("WAVE", testing::fmtChunk({}) + chunk("data", "abcdef") + chunk("next", "XY"))));
    EXPECT_EQ(reader.dataSize(), 6);
    EXPECT_EQ(read(4), "abcd");
    EXPECT_EQ(reader.remaining(), 2);
    // Only what is left of the chunk is read: the next chunk's bytes stay out.
    EXPECT_EQ(read(4), std::string("ef\0\0", 4));
    EXPECT_TRUE(lastRead);
    EXPECT_EQ(reader.remaining(), 0);
    // Past the data's end a read is all zeros and still succeeds, and the reader stays open.
    EXPECT_EQ(read(3), std::string(3, '\0'));
    EXPECT_TRUE(lastRead);
    EXPECT_TRUE(reader.isOpen());
}

TEST_F(WaveFileReaderTest, AShortReadReportsTheCountAndCloses) {
    ASSERT_TRUE(open(riff("WAVE", testing::fmtChunk({}) + chunkHeader("data", 8) + "abc")));
    const std::string got = read(8);
    // The console line gives the 3 bytes actually there out of the 8 claimed.
    EXPECT_EQ(host.console, "hResult is 3Failed to read audio data\n");
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(got.substr(0, 3), "abc");
    EXPECT_FALSE(reader.isOpen());

    // Once the reader has closed, every later read fails.
    read(1);
    EXPECT_FALSE(lastRead);
}

TEST_F(WaveFileReaderTest, ANegativeDataSizeReadsNothing) {
    ASSERT_TRUE(
        open(riff("WAVE", testing::fmtChunk({}) + chunkHeader("data", 0x80000000u) + "abcd")));
    // A size of 0x80000000 reads as negative, and the reader treats it as no data: the read gives
    // zeros and succeeds.
    EXPECT_LT(reader.dataSize(), 0);
    EXPECT_EQ(read(4), std::string(4, '\0'));
    EXPECT_TRUE(lastRead);
}

TEST_F(WaveFileReaderTest, TheRestOfTheDataIsNeverLongerThanTheFile) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t readFirst;  // bytes taken with Read before the rest
        std::string rest;
        std::string console;
    };
    const std::string fmt = testing::fmtChunk({});
    const std::vector<Case> cases = {
        {"whole chunk, the next one left out",
         riff("WAVE", fmt + chunk("data", "abcdef") + chunk("next", "XY")), 0, "abcdef", ""},
        {"after a first read", riff("WAVE", fmt + chunk("data", "abcdef")), 4, "ef", ""},
        {"claim past the end", riff("WAVE", fmt + chunkHeader("data", 255u << 20) + "abc"), 0,
         "abc", "hResult is 3Failed to read audio data\n"},
        {"claim past the end after a first read",
         riff("WAVE", fmt + chunkHeader("data", 100) + "abcdef"), 2, "cdef",
         "hResult is 4Failed to read audio data\n"},
        {"negative size", riff("WAVE", fmt + chunkHeader("data", 0x80000000u) + "abcd"), 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.console.clear();
        ASSERT_TRUE(open(c.bytes));
        if (c.readFirst > 0) read(c.readFirst);
        const std::vector<uint8_t> rest = reader.ReadRest();
        EXPECT_EQ(std::string(rest.begin(), rest.end()), c.rest);
        // The capacity matches what was read, not what was claimed, so a 255 MB claim over 3 bytes
        // holds just 3.
        EXPECT_EQ(rest.capacity(), c.rest.size());
        EXPECT_EQ(host.console, c.console);
        // The reader stays open exactly when nothing was reported on the console.
        EXPECT_EQ(reader.isOpen(), c.console.empty());
    }
}

TEST_F(WaveFileReaderTest, FormatsThatCannotPlayAreABadFormat) {
    // Zero channels, a zero rate, or both with tag 3 all give the same single box.
    for (const testing::WaveFmt fmt :
         {testing::WaveFmt{.channels = 0}, testing::WaveFmt{.sampleRate = 0},
          testing::WaveFmt{.formatTag = 3, .channels = 0, .sampleRate = 0}}) {
        host.messages.clear();
        EXPECT_FALSE(open(testing::waveFile(fmt, "abcd")));
        EXPECT_FALSE(reader.isOpen());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Bad Format in Wave file!");
        EXPECT_EQ(host.messages[0].title, "WaveLoad");
        // The refusal goes only to the box; nothing is printed on the console.
        EXPECT_EQ(host.console, "");
    }
}

TEST_F(WaveFileReaderTest, ReopeningStartsOver) {
    ASSERT_TRUE(open(riff("WAVE", testing::fmtChunk({}) + chunk("data", "abcdef"))));
    // A second Open over the same reader replaces the format and the data position with those of
    // the new image.
    ASSERT_TRUE(open(riff("WAVE", testing::fmtChunk({.sampleRate = 8000}) + chunk("data", "xy"))));
    EXPECT_EQ(reader.format().samplesPerSecond, 8000u);
    EXPECT_EQ(reader.remaining(), 2);
    EXPECT_EQ(read(2), "xy");
}

}  // namespace
}  // namespace loadprobe::signal
