/*
 * Tests LoadWaveFile and LoadWaveBytes, which check that a wave is mono 16-bit PCM and copy its
 * data chunk into a WaveData. They report through a RecordingTextLog and a RecordingHost that
 * records message boxes and console text. Each Load writes the test file into the per-test
 * temporary directory only when bytes are given, loads it, and keeps result, samples, log, boxes
 * and console for the expectations. Refusals that come from WaveFileReader show as its "Bad Format
 * in Wave file!" box. Data claims above kMaxWaveBytes are refused before the data line is logged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "signal/WaveFile.h"
#include "support/RecordingHost.h"
#include "support/RecordingTextLog.h"
#include "support/RiffBytes.h"
#include "support/TempDir.h"

namespace loadprobe::signal {
namespace {

using platform::MessageIcon;
using testing::chunk;
using testing::chunkHeader;
using testing::fmtChunk;
using testing::le16;
using testing::riff;
using testing::waveFile;
using testing::WaveFmt;
using testing::writeBytes;

const std::string kAttempt = "LOAD: Attempt load wave file vestreltestfile.wav\n";
const std::string kHeader = "LOAD: Loading wave header \n";
const std::string kNotFound = "ERROR: File vestreltestfile.wav not found or I/O error \n";

// Copies the sample bytes into a string so they can be compared with text literals.
std::string samplesOf(const WaveData& wave) {
    return {wave.samples.begin(), wave.samples.end()};
}

// One load of the test file in the working directory, with everything it left behind.
struct Load {
    bool result = false;
    WaveData wave;
    testing::RecordingTextLog log;
    testing::RecordingHost host;

    explicit Load(const std::optional<std::string>& fileBytes) {
        // With no bytes, the file name is left as the test set it up: missing, or replaced by a
        // directory, FIFO or link.
        if (fileBytes) writeBytes(kTestWaveFile, *fileBytes);
        result = LoadWaveFile(kTestWaveFile, wave, log, host);
    }

    // A refused load must return false, leave loaded unset and keep no samples.
    void expectNotLoaded() const {
        EXPECT_FALSE(result);
        EXPECT_FALSE(wave.loaded);
        EXPECT_TRUE(wave.samples.empty());
    }
    void expectOneMessage(const std::string& text, const std::string& title) const {
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, text);
        EXPECT_EQ(host.messages[0].title, title);
        // Every box these tests expect carries the error icon.
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    }
};

class WaveFileTest : public testing::TempDirTest {};

TEST_F(WaveFileTest, MissingFileIsLoggedWithoutAMessageBox) {
    const Load load(std::nullopt);
    load.expectNotLoaded();
    EXPECT_EQ(load.log.text(), kAttempt + kHeader + kNotFound);
    EXPECT_TRUE(load.host.messages.empty());
    // A missing file reaches the console, not a box, and the log ends with the not-found line.
    EXPECT_EQ(load.host.console, "Cannot find file vestreltestfile.wav\n");
}

TEST_F(WaveFileTest, MonoPcm16LoadsWithItsOwnRateAndSamples) {
    const std::string samples("\x01\x02\x03\x04\xff\x7f\x00\x80", 8);
    const Load load(waveFile({.sampleRate = 22050}, samples));
    EXPECT_TRUE(load.result);
    EXPECT_TRUE(load.wave.loaded);
    EXPECT_EQ(load.wave.sampleRate, 22050u);
    // bytes counts the data chunk's 8 bytes, four 16-bit samples that include 0x7FFF and 0x8000.
    EXPECT_EQ(load.wave.bytes, 8u);
    EXPECT_EQ(samplesOf(load.wave), samples);
    EXPECT_EQ(load.log.text(), kAttempt + kHeader + "LOAD: Loading wave data 8 bytes\n");
    EXPECT_TRUE(load.host.messages.empty());
    EXPECT_EQ(load.host.console, "");
}

TEST_F(WaveFileTest, FormatsOtherThanMonoPcm16AreRefusedInOrder) {
    struct Case {
        const char* name;
        WaveFmt fmt;
        std::string message;
        std::string logTail;
    };
    const std::string stereo = "ERROR: Stereo files are not supported";
    const std::string compressed = "Sorry, compressed files are not supported.";
    const std::string only16 = "Sorry, 16 bit data only";
    const std::string stereoLog = "ERROR: Stereo files are not supported \n";
    // The cases show the order of the checks. Channels come first, so even 4-bit compressed stereo
    // gets the stereo message and its log line. The format tag comes next, so tag 3 gets the
    // compressed message whatever its bits. The bit depth is checked last.
    const std::vector<Case> cases = {
        {"stereo pcm 16", {.channels = 2}, stereo, stereoLog},
        {"stereo compressed 4 bit", {.formatTag = 2, .channels = 2, .bits = 4}, stereo, stereoLog},
        {"six channels float", {.formatTag = 3, .channels = 6, .bits = 32}, stereo, stereoLog},
        {"mono 8 bit", {.bits = 8}, only16, ""},
        {"mono 24 bit", {.bits = 24}, only16, ""},
        {"mono tag 3", {.formatTag = 3}, compressed, ""},
        {"mono tag 3, 32 bit", {.formatTag = 3, .bits = 32}, compressed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(waveFile(c.fmt, "abcd"));
        load.expectNotLoaded();
        load.expectOneMessage(c.message, "Error...");
        EXPECT_EQ(load.log.text(), kAttempt + kHeader + c.logTail);
        // Format refusals use a box titled Error... and print nothing.
        EXPECT_EQ(load.host.console, "");
    }
}

TEST_F(WaveFileTest, LayoutsAroundTheChunksStillLoad) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const WaveFmt mono{.sampleRate = 11025};
    const std::string data = chunk("data", "wxyz");
    // Each layout adds something the chunk walk must step over: a nested LIST and odd chunks with
    // pad bytes, an odd chunk before fmt, an 18-byte fmt carrying an extension size, a chunk after
    // data, or a RIFF size of 0xFFFFFFFF.
    const std::vector<Case> cases = {
        {"chunks between fmt and data",
         riff("WAVE", fmtChunk(mono) + riff("INFO", chunk("INAM", "odd"), "LIST") +
                          chunk("junk", "abc") + chunk("fact", "1234") + data)},
        {"odd chunk before fmt", riff("WAVE", chunk("bext", "x") + fmtChunk(mono) + data)},
        {"extended fmt chunk",
         riff("WAVE", chunk("fmt ", testing::fmtData(mono) + le16(0)) + data)},
        {"chunk after data", riff("WAVE", fmtChunk(mono) + data + chunk("cue ", "12345"))},
        {"streamed, RIFF size unknown",
         chunkHeader("RIFF", 0xFFFFFFFF) + "WAVE" + fmtChunk(mono) + data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(c.bytes);
        EXPECT_TRUE(load.result);
        EXPECT_EQ(load.wave.sampleRate, 11025u);
        EXPECT_EQ(samplesOf(load.wave), "wxyz");
        EXPECT_TRUE(load.host.messages.empty());
        EXPECT_EQ(load.host.console, "");
    }
}

TEST_F(WaveFileTest, FilesThatAreNotWaveFilesAreNotFound) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string out;            // printed on standard output
        bool badFormatBox = false;  // "Bad Format in Wave file!" shown instead
    };
    const std::string fmt = fmtChunk({});
    const std::string data = chunk("data", "abcd");
    // The output sorts the failures into four kinds. A header the file cannot supply prints
    // "Cannot read file!", and a wrong id or form type prints "Bad Wave Format!". A missing or
    // unreachable fmt chunk prints "Bad Riff Format!". A data chunk not found after fmt, or an fmt
    // chunk cut short by the file, gives the reader's box and no console text.
    const std::vector<Case> cases = {
        {"empty file", "", "Cannot read file!\n"},
        {"cut inside the header", "RIFF\x10\0", "Cannot read file!\n"},
        {"no form type", chunkHeader("RIFF", 4), "Cannot read file!\n"},
        {"not RIFF", "RIFX" + riff("WAVE", fmt + data).substr(4), "Bad Wave Format!\n"},
        {"RIFF of another form", riff("AVI ", fmt + data), "Bad Wave Format!\n"},
        {"LIST instead of RIFF", riff("WAVE", fmt + data, "LIST"), "Bad Wave Format!\n"},
        {"no fmt chunk", riff("WAVE", data), "Bad Riff Format!\n"},
        {"fmt chunk outside the RIFF", riff("WAVE", "") + fmt + data, "Bad Riff Format!\n"},
        {"cut inside the fmt header", riff("WAVE", "fmt \x10"), "Bad Riff Format!\n"},
        {"data before fmt", riff("WAVE", data + fmt), "", true},
        {"no data chunk", riff("WAVE", fmt + chunk("junk", "ab")), "", true},
        {"data outside the RIFF", riff("WAVE", fmt) + data, "", true},
        {"fmt claims past the file", riff("WAVE", chunkHeader("fmt ", 40) + fmt), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(c.bytes);
        load.expectNotLoaded();
        // Every case, whatever its message, logs the not-found line after the header line.
        EXPECT_EQ(load.log.text(), kAttempt + kHeader + kNotFound);
        EXPECT_EQ(load.host.console, c.out);
        if (c.badFormatBox) {
            load.expectOneMessage("Bad Format in Wave file!", "WaveLoad");
        } else {
            EXPECT_TRUE(load.host.messages.empty());
        }
    }
}

// Only a regular file is opened: a FIFO without a writer would block the open for good, a
// device could hand out endless bytes, a directory fails every read.
TEST_F(WaveFileTest, ANameThatIsNoRegularFileIsNotFound) {
    struct Case {
        const char* name;
        std::function<bool()> make;
    };
    const std::vector<Case> cases = {
        {"directory", [] { return std::filesystem::create_directory(kTestWaveFile); }},
        {"FIFO without a writer", [] { return ::mkfifo(kTestWaveFile, 0600) == 0; }},
        {"link to a device",
         [] {
             std::filesystem::create_symlink("/dev/zero", kTestWaveFile);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one temporary directory, so the previous case's entry is removed before
        // the next one is made.
        std::filesystem::remove(kTestWaveFile);
        ASSERT_TRUE(c.make());
        const Load load(std::nullopt);
        load.expectNotLoaded();
        EXPECT_EQ(load.log.text(), kAttempt + kHeader + kNotFound);
        // These names get the same console line and log as a missing file.
        EXPECT_EQ(load.host.console, "Cannot find file vestreltestfile.wav\n");
        EXPECT_TRUE(load.host.messages.empty());
    }
}

TEST_F(WaveFileTest, DataClaimingMoreThanTheFileHoldsLoadsOnlyWhatIsThere) {
    const std::string fmt = fmtChunk({.sampleRate = 8000});
    const Load load(riff("WAVE", fmt + chunkHeader("data", 10) + "abcd"));
    EXPECT_TRUE(load.result);
    EXPECT_TRUE(load.wave.loaded);
    // bytes and samples hold the 4 bytes present, while the log line gives the claimed 10.
    EXPECT_EQ(load.wave.bytes, 4u);
    EXPECT_EQ(samplesOf(load.wave), "abcd");
    EXPECT_EQ(load.log.text(), kAttempt + kHeader + "LOAD: Loading wave data 10 bytes\n");
    // The reader's console line reports the 4 bytes it got.
    EXPECT_EQ(load.host.console, "hResult is 4Failed to read audio data\n");
    EXPECT_TRUE(load.host.messages.empty());
}

// Headers a damaged or hostile file may carry: what is refused says so through the reader's
// format box, and what loads keeps no more than the bytes the file really has.
TEST_F(WaveFileTest, HostileHeadersAreRefusedOrCostOnlyTheFilesBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        size_t keptBytes;     // when it loads
        std::string console;  // standard output
    };
    const std::string twoKb(2000, '\x11');
    const std::string badFormat = "Bad Format in Wave file!";
    const std::vector<Case> cases = {
        {"no channels", waveFile({.channels = 0}, "abcd"), false, 0, ""},
        {"rate 0", waveFile({.sampleRate = 0}, "abcd"), false, 0, ""},
        {"no channels at rate 0, 8 bit", waveFile({.channels = 0, .sampleRate = 0, .bits = 8}, ""),
         false, 0, ""},
        {"stereo at rate 0", waveFile({.channels = 2, .sampleRate = 0}, "abcd"), false, 0, ""},
        {"2 KB file claiming 255 MB",
         riff("WAVE", fmtChunk({}) + chunkHeader("data", 255u << 20) + twoKb), true, 2000,
         "hResult is 2000Failed to read audio data\n"},
        {"claim at the bound",
         riff("WAVE", fmtChunk({}) + chunkHeader("data", kMaxWaveBytes) + "abcd"), true, 4,
         "hResult is 4Failed to read audio data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(c.bytes);
        EXPECT_EQ(load.result, c.loads);
        EXPECT_EQ(load.host.console, c.console);
        if (c.loads) {
            EXPECT_EQ(load.wave.bytes, c.keptBytes);
            EXPECT_EQ(load.wave.samples.size(), c.keptBytes);
            // A capacity equal to the kept bytes shows the buffer was sized by what was read, not
            // by the claim.
            EXPECT_EQ(load.wave.samples.capacity(), c.keptBytes);
            EXPECT_TRUE(load.host.messages.empty());
        } else {
            load.expectNotLoaded();
            load.expectOneMessage(badFormat, "WaveLoad");
            EXPECT_EQ(load.log.text(), kAttempt + kHeader + kNotFound);
        }
    }
}

TEST_F(WaveFileTest, DataClaimsBeyondTheBoundAreRefusedBeforeAllocating) {
    // kMaxWaveBytes + 1 is just past the bound; 0x80000000 and 0xFFFFFFFF are negative when read
    // as signed 32-bit values.
    for (const uint32_t claim : {kMaxWaveBytes + 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claim);
        const Load load(riff("WAVE", fmtChunk({}) + chunkHeader("data", claim) + "abcd"));
        load.expectNotLoaded();
        load.expectOneMessage("Load Wave fatal error (exception)", "Error...");
        // The log stops after the header line, with no data line and no not-found line.
        EXPECT_EQ(load.log.text(), kAttempt + kHeader);
        EXPECT_EQ(load.host.console, "");
    }
}

TEST_F(WaveFileTest, TheBoundItselfIsAccepted) {
    const std::string bytes = riff("WAVE", fmtChunk({}) + chunkHeader("data", 6) + "abcd");
    testing::RecordingTextLog log;
    testing::RecordingHost host;
    WaveData wave;
    // The last argument is the bound. A claim of 6 fails with bound 5 and loads with bound 6,
    // though the file holds only 4 bytes.
    EXPECT_FALSE(LoadWaveBytes(testing::bytesOf(bytes), "in memory", wave, log, host, 5));
    EXPECT_TRUE(LoadWaveBytes(testing::bytesOf(bytes), "in memory", wave, log, host, 6));
    EXPECT_EQ(samplesOf(wave), "abcd");
    // The given name appears in the attempt line where the file name would.
    EXPECT_EQ(log.lines.front(), "LOAD: Attempt load wave file in memory\n");
    // Only the first call showed a box; the second load, into the same WaveData, added none.
    EXPECT_EQ(host.messages.size(), 1u);
}

// No source buffer is smaller than two mono 16-bit frames: data shorter than that, claimed or
// cut off by the end of the file, is refused as a bad format when it is loaded rather than
// failing the run once it has measured the idle load.
TEST_F(WaveFileTest, DataTooShortForASourceBufferIsABadFormat) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string loadingLine;
        std::string console;
    };
    const std::string loading = "LOAD: Loading wave data ";
    // Each case leaves under 4 bytes, two 16-bit frames, whether that is all the chunk holds or
    // all the file has after a larger claim.
    const std::vector<Case> cases = {
        {"empty data chunk", waveFile({}, ""), loading + "0 bytes\n", ""},
        {"one byte", waveFile({}, "a"), loading + "1 bytes\n", ""},
        {"one frame", waveFile({}, "ab"), loading + "2 bytes\n", ""},
        {"three bytes", waveFile({}, "abc"), loading + "3 bytes\n", ""},
        {"claim with no byte after it", riff("WAVE", fmtChunk({}) + chunkHeader("data", 4096)),
         loading + "4096 bytes\n", "hResult is 0Failed to read audio data\n"},
        {"claim of ten with two there", riff("WAVE", fmtChunk({}) + chunkHeader("data", 10) + "ab"),
         loading + "10 bytes\n", "hResult is 2Failed to read audio data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(c.bytes);
        load.expectNotLoaded();
        load.expectOneMessage("Bad Format in Wave file!", "WaveLoad");
        // The data line with the claimed size is logged before the refusal and the not-found line.
        EXPECT_EQ(load.log.text(), kAttempt + kHeader + c.loadingLine + kNotFound);
        // A claim past the file's end also prints the reader's count of bytes got.
        EXPECT_EQ(load.host.console, c.console);
    }
    // Two frames fill the smallest buffer.
    const Load shortest(waveFile({}, "abcd"));
    // Four bytes is the shortest data that loads.
    EXPECT_TRUE(shortest.result);
    EXPECT_EQ(samplesOf(shortest.wave), "abcd");
    EXPECT_TRUE(shortest.host.messages.empty());
}

}  // namespace
}  // namespace loadprobe::signal
