/*
 * Tests RiffReader over in-memory RIFF images built with the RiffBytes helpers. descend reads a
 * chunk header at the current position, and findChunk walks the siblings inside a parent from the
 * current position onward. ascend moves to a chunk's end including its pad byte, and read takes
 * raw bytes from wherever the reader stands. Offsets in the expectations count the 8-byte
 * id-and-size header of each chunk and the 4-byte form type of RIFF and LIST chunks.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "signal/RiffReader.h"
#include "support/RiffBytes.h"

namespace loadprobe::signal {
namespace {

using testing::bytesOf;
using testing::chunk;
using testing::chunkHeader;
using testing::riff;

constexpr FourCC kWave = makeFourCC('W', 'A', 'V', 'E');
constexpr FourCC kFmt = makeFourCC('f', 'm', 't', ' ');
constexpr FourCC kData = makeFourCC('d', 'a', 't', 'a');

class RiffReaderTest : public ::testing::Test {
protected:
    // The image is stored in a fixture member before the reader is emplaced over it, and a later
    // open replaces both image and reader, so each case starts from a fresh reader.
    RiffReader& open(std::string bytes) {
        image_ = std::move(bytes);
        reader_.emplace(memorySource(bytesOf(image_)));
        return *reader_;
    }
    // Descends into the file's RIFF chunk, failing the test when there is none.
    RiffChunk descendRiff(RiffReader& reader) {
        const auto riffChunk = reader.descend();
        EXPECT_TRUE(riffChunk.has_value());
        // On failure a default RiffChunk is handed back, so the test goes on to report its own
        // expectations instead of stopping on an empty optional.
        return riffChunk.value_or(RiffChunk{});
    }
    std::string readString(RiffReader& reader, size_t count) {
        std::string out(count, '\0');
        const auto got = reader.read({reinterpret_cast<uint8_t*>(out.data()), out.size()});
        // The string shrinks to the count actually read; a failed read with no value leaves it
        // empty, which the end-of-image checks rely on.
        out.resize(got.value_or(0));
        return out;
    }

private:
    std::string image_;
    std::optional<RiffReader> reader_;
};

TEST_F(RiffReaderTest, DescendReadsIdSizeAndFormTypeThenFindEntersTheChunk) {
    auto& reader = open(riff("WAVE", chunk("fmt ", "0123456789abcdef")));
    const RiffChunk top = descendRiff(reader);
    EXPECT_EQ(top.id, kRiffId);
    // The RIFF size counts the form type (4), the fmt header (8) and its 16 data bytes, 28 in all.
    EXPECT_EQ(top.size, 4u + 8 + 16);
    EXPECT_EQ(top.formType, kWave);
    // dataOffset is the first byte after the 8-byte header, where the form type sits; descend
    // leaves the reader past the form type, at 12.
    EXPECT_EQ(top.dataOffset, 8u);
    EXPECT_EQ(reader.position(), 12u);

    const auto fmt = reader.findChunk(kFmt, top);
    ASSERT_TRUE(fmt);
    EXPECT_EQ(fmt->size, 16u);
    // fmt's header starts at 12, so its data starts at 20.
    EXPECT_EQ(fmt->dataOffset, 20u);
    EXPECT_EQ(readString(reader, 4), "0123");
    reader.ascend(*fmt);
    // ascend goes to the chunk's end, 20 + 16 = 36, even though only 4 of the 16 bytes were read.
    EXPECT_EQ(reader.position(), 36u);
}

TEST_F(RiffReaderTest, SearchStepsOverOddChunksWithTheirPadByte) {
    // The junk chunk's pad byte is a 'd': a walker that ignores padding reads its next header
    // one byte early, as "dLIS", and loses its way.
    const std::string body =
        chunkHeader("junk", 3) + "abcd" + chunk("LIST", "INFOxyz") + chunk("data", "12");
    auto& reader = open(riff("WAVE", body));
    const RiffChunk top = descendRiff(reader);
    const auto data = reader.findChunk(kData, top);
    ASSERT_TRUE(data);
    // junk takes 8 + 3 + 1 pad = 12 bytes after the form type at 12, and the LIST chunk takes 8 +
    // 7 + 1 = 16. With data's own 8-byte header, its data starts at 48.
    EXPECT_EQ(data->dataOffset, 12u + 12 + 16 + 8);
    EXPECT_EQ(readString(reader, 2), "12");
}

TEST_F(RiffReaderTest, SearchOnlyLooksAheadOfTheCurrentPosition) {
    auto& reader = open(riff("WAVE", chunk("data", "1234") + chunk("fmt ", "ab")));
    const RiffChunk top = descendRiff(reader);
    const auto fmt = reader.findChunk(kFmt, top);
    ASSERT_TRUE(fmt);
    reader.ascend(*fmt);
    // data lies before fmt, behind the position ascend left, so the second search fails even
    // though data is inside the parent.
    EXPECT_FALSE(reader.findChunk(kData, top));
}

TEST_F(RiffReaderTest, SearchEndsAtTheParentsEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
    };
    const std::string fmtAndData = chunk("fmt ", "ab") + chunk("data", "12");
    // fmt and data take 10 bytes each. A parent size of 4 + 10 + 8 ends just after data's header,
    // and one byte less cuts that header off.
    const std::vector<Case> cases = {
        {"header just inside the parent", chunkHeader("RIFF", 4 + 10 + 8) + "WAVE" + fmtAndData,
         true},
        {"header across the parent end", chunkHeader("RIFF", 4 + 10 + 7) + "WAVE" + fmtAndData,
         false},
        {"chunk after the parent", riff("WAVE", chunk("fmt ", "ab")) + chunk("data", "12"), false},
        // Streamed files claim 0xFFFFFFFF for the whole: the parent's end must not wrap to 7.
        {"parent of 4 GiB", chunkHeader("RIFF", 0xFFFFFFFF) + "WAVE" + fmtAndData, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& reader = open(c.bytes);
        const RiffChunk top = descendRiff(reader);
        // Each case opens a fresh image through the fixture, replacing the one before.
        EXPECT_EQ(reader.findChunk(kData, top).has_value(), c.found);
    }
}

TEST_F(RiffReaderTest, SizesNearFourGigabytesDoNotWrap) {
    // A chunk of 0xFFFFFFFF bytes plus its pad ends 2^32 bytes after its data: in 32 bits
    // that is its own data, where a "data" header waits to be wrongly found.
    {
        auto& reader = open(chunkHeader("RIFF", 0xFFFFFFFF) + "WAVE" +
                            chunkHeader("junk", 0xFFFFFFFF) + chunk("data", "12"));
        const RiffChunk top = descendRiff(reader);
        EXPECT_FALSE(reader.findChunk(kData, top));
        // The failed search leaves the reader at junk's end counted in 64 bits: 20 + 0xFFFFFFFF +
        // 1 pad byte, past the parent's end and past the image.
        EXPECT_EQ(reader.position(), 20u + 0xFFFFFFFFull + 1);
    }
    // 0xFFFFFFF8 bytes lead back to the chunk's own header in 32 bits: a search without end.
    {
        auto& reader = open(chunkHeader("RIFF", 0xFFFFFFFF) + "WAVE" +
                            chunkHeader("junk", 0xFFFFFFF8) + chunk("data", "12"));
        const RiffChunk top = descendRiff(reader);
        EXPECT_FALSE(reader.findChunk(kData, top));
    }
}

TEST_F(RiffReaderTest, TruncatedHeadersAreNotChunks) {
    // Each image stops short of a full header: fewer than 8 bytes for the id and size, or fewer
    // than 12 for a RIFF or LIST that needs its form type.
    const std::vector<std::string> truncated = {
        "",
        "RIF",
        std::string("RIFF\x04\0\0", 7),
        std::string("RIFF\x04\0\0\0", 8),
        std::string("RIFF\x04\0\0\0WAV", 11),
        std::string("LIST\x04\0\0\0", 8),
    };
    for (const auto& bytes : truncated) {
        SCOPED_TRACE(::testing::Message() << bytes.size() << " bytes");
        auto& reader = open(bytes);
        EXPECT_FALSE(reader.descend());
    }
    // A plain chunk has no form type, and its data may be missing.
    auto& reader = open(chunkHeader("junk", 2));
    const auto junk = reader.descend();
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->size, 2u);
    // The header claims 2 bytes but the image ends right after it, so the read gives back nothing.
    EXPECT_EQ(readString(reader, 2), "");
}

TEST_F(RiffReaderTest, SearchIntoATruncatedChildFindsNothing) {
    // One child is cut inside its 8-byte header, the other inside a LIST's form type. The parent
    // claims 100 bytes, more than the image holds, so the cut child is what ends each search.
    for (const std::string& tail :
         {std::string("fmt \x10\0", 6), std::string("LIST\x10\0\0\0IN", 10)}) {
        auto& reader = open(chunkHeader("RIFF", 100) + "WAVE" + tail);
        const RiffChunk top = descendRiff(reader);
        EXPECT_FALSE(reader.findChunk(kFmt, top));
    }
}

TEST_F(RiffReaderTest, ReadsRunOnPastTheChunkAndComeBackShortAtTheEnd) {
    auto& reader = open(riff("WAVE", chunk("junk", "abc") + chunk("data", "12")));
    const RiffChunk top = descendRiff(reader);
    const auto junk = reader.findChunk(makeFourCC('j', 'u', 'n', 'k'), top);
    ASSERT_TRUE(junk);
    // The read runs past junk's 3 bytes into its zero pad byte and the next chunk's header, so
    // read is not bounded by the chunk.
    EXPECT_EQ(readString(reader, 6), std::string("abc\0da", 6));
    reader.ascend(*junk);
    // ascend counts the pad: 3 data bytes plus 1.
    EXPECT_EQ(reader.position(), junk->dataOffset + 4);
    EXPECT_EQ(readString(reader, 100), chunk("data", "12"));
    // At the image's end the read yields an empty string.
    EXPECT_EQ(readString(reader, 100), "");
}

}  // namespace
}  // namespace loadprobe::signal
