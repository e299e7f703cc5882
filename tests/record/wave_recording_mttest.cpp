// The recording fed from a thread of its own, as the mixing thread feeds it, checked by the bytes
// it leaves on the disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WaveBytes.h"
#include "record/WaveRecording.h"
#include "support/TempDir.h"

namespace loadprobe::record::test {
namespace {

using Limits = WaveRecording::Limits;

class WaveRecordingTest : public testing::TempDirTest {
protected:
    // Returns the recording even when it is null, so the test body can stop with ASSERT_TRUE; a
    // successful start must also leave the error text empty.
    std::shared_ptr<WaveRecording> start(const std::string& path, Limits limits = {}) {
        std::string error;
        auto recording = WaveRecording::start(path, error, limits);
        EXPECT_TRUE(recording) << error;
        EXPECT_EQ(error, "");
        return recording;
    }

    // Offers the periods one after another from a thread of their own, each at its rate.
    static void mix(WaveRecording& recording,
                    const std::vector<std::pair<std::vector<int16_t>, uint32_t>>& periods) {
        // Joining before returning means every mixed call has returned when mix does, though the
        // writer may still be busy; calling finish is left to the test.
        std::thread mixer([&] {
            for (const auto& [samples, rate] : periods) recording.mixed(samples, rate);
        });
        mixer.join();
    }
};

TEST_F(WaveRecordingTest, PeriodsBecomeAWaveFileOfTheirSamples) {
    auto recording = start("run.wav");
    ASSERT_TRUE(recording);
    // Periods of the usual size, a long one that takes several queue slots, and an odd one.
    std::vector<int16_t> expected;
    std::vector<std::pair<std::vector<int16_t>, uint32_t>> periods;
    int16_t next = -20000;
    // 1024 + 1024 + 10000 + 1 + 441 = 12490 frames; each period counts on from where the previous
    // one ended, so the file holds one unbroken count starting at -20000.
    for (const size_t frames : {1024u, 1024u, 10000u, 1u, 441u}) {
        periods.emplace_back(countingFrames(frames, next), 48000);
        expected.insert(expected.end(), periods.back().first.begin(), periods.back().first.end());
        next = static_cast<int16_t>(next + static_cast<int16_t>(frames));
    }
    mix(*recording, periods);
    // While recording, the data is kept somewhere other than the final name; it appears under that
    // name only at finish.
    EXPECT_FALSE(std::filesystem::exists("run.wav")) << "nothing under the name before finish";

    const auto summary = recording->finish();
    EXPECT_TRUE(summary.kept) << summary.error;
    EXPECT_EQ(summary.path, "run.wav");
    EXPECT_EQ(summary.rate, 48000u);
    EXPECT_EQ(summary.writtenFrames, 12490u);
    EXPECT_EQ(summary.droppedFrames, 0u);
    EXPECT_FALSE(summary.cutAtSizeLimit);
    EXPECT_TRUE(summary.resampledRates.empty());
    EXPECT_EQ(files(), std::vector<std::string>{"run.wav"}) << "no temporary left beside it";

    const std::string bytes = fileBytes("run.wav");
    ASSERT_EQ(bytes.size(), 44u + 12490u * 4);
    const Wave wave = parseWave(bytes);
    EXPECT_EQ(wave.riff, "RIFF");
    // The RIFF size covers everything after its own first 8 bytes: 44 + 49960 - 8.
    EXPECT_EQ(wave.riffSize, bytes.size() - 8);
    EXPECT_EQ(wave.wave, "WAVE");
    EXPECT_EQ(wave.fmt, "fmt ");
    EXPECT_EQ(wave.fmtSize, 16u);
    EXPECT_EQ(wave.tag, 1u);
    EXPECT_EQ(wave.channels, 2u);
    EXPECT_EQ(wave.rate, 48000u);
    // 48000 frames a second times 4 bytes a frame, two channels of 16 bits each.
    EXPECT_EQ(wave.byteRate, 192000u);
    EXPECT_EQ(wave.block, 4u);
    EXPECT_EQ(wave.bits, 16u);
    EXPECT_EQ(wave.dataTag, "data");
    EXPECT_EQ(wave.dataSize, 12490u * 4);
    EXPECT_EQ(wave.samples, expected);
    // Little-endian on the disk: the first left sample is -20000 = 0xB1E0.
    EXPECT_EQ(bytes.substr(44, 4), std::string("\xE0\xB1\x20\x4E", 4));
}

TEST_F(WaveRecordingTest, APeriodAtAnotherRateIsResampledToTheFilesRate) {
    auto recording = start("run.wav");
    ASSERT_TRUE(recording);
    std::vector<int16_t> ramp;
    for (int16_t i = 0; i < 100; ++i) {
        ramp.push_back(static_cast<int16_t>(100 * i));
        ramp.push_back(static_cast<int16_t>(-100 * i));
    }
    const auto first = countingFrames(10, 7);
    // The renderer moved to 22050 Hz for one mode, then back, and through 48000 Hz for another.
    mix(*recording, {{first, 44100},
                     {std::vector(ramp.begin(), ramp.begin() + 60), 22050},
                     {std::vector(ramp.begin() + 60, ramp.end()), 22050},
                     {first, 44100},
                     {countingFrames(480), 48000}});
    const auto summary = recording->finish();
    ASSERT_TRUE(summary.kept) << summary.error;
    EXPECT_EQ(summary.rate, 44100u);
    // Only the rates that differ from the file's are listed, each once and in the order first met;
    // 22050 arrives in two periods but appears once.
    EXPECT_EQ(summary.resampledRates, (std::vector<uint32_t>{22050, 48000}));
    // The 100-frame ramp doubles to 200 frames, and 480 frames at 48000 become 441 at 44100.
    EXPECT_EQ(summary.writtenFrames, 10u + 200u + 10u + 441u);

    const Wave wave = parseWave(fileBytes("run.wav"));
    EXPECT_EQ(wave.rate, 44100u);
    ASSERT_EQ(wave.samples.size(), (10u + 200u + 10u + 441u) * 2);
    EXPECT_EQ(std::vector(wave.samples.begin(), wave.samples.begin() + 20), first);
    // The ramp at twice its rate: every step halved, carried across the two periods, its last
    // frame held for the length of the half frame after it.
    for (size_t frame = 0; frame < 200; ++frame) {
        // The ramp steps 100 per input frame, so each output frame steps 50. Input frame 99 (9900)
        // lands on output frame 198, and frame 199 repeats it.
        const auto expected = static_cast<int16_t>(50 * std::min<size_t>(frame, 198));
        ASSERT_EQ(wave.samples[20 + frame * 2], expected) << frame;
        ASSERT_EQ(wave.samples[20 + frame * 2 + 1], -expected) << frame;
    }
    // Output frames 210 to 219 are the second copy of first, which follows the 200 resampled
    // frames unchanged, with nothing of the 22050 stream leaking into it.
    EXPECT_EQ(std::vector(wave.samples.begin() + 420, wave.samples.begin() + 440), first);
}

TEST_F(WaveRecordingTest, TheSizeLimitEndsTheRecordingAndKeepsAWholeFile) {
    // Room for 1000 frames and a bit: the limit is kept to whole frames.
    auto recording = start("run.wav", Limits{.queuePeriods = 64, .maxDataBytes = 4002});
    ASSERT_TRUE(recording);
    std::vector<std::pair<std::vector<int16_t>, uint32_t>> periods;
    // 3000 frames at 8000 Hz are offered, three times what fits, and each period starts where the
    // last one ended.
    for (int i = 0; i < 10; ++i) periods.emplace_back(countingFrames(300, int16_t(300 * i)), 8000);
    mix(*recording, periods);

    std::optional<WaveRecording::Event> event;
    // The writer reports from its own thread, so the test polls for up to 500 times 10 ms.
    for (int i = 0; i < 500 && !event; ++i) {
        event = recording->takeEvent();
        if (!event) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(event) << "the writer reports the limit while the run goes on";
    EXPECT_EQ(event->kind, WaveRecording::Event::Kind::SizeLimitReached);
    EXPECT_EQ(event->frames, 1000u);
    // 1000 frames at 8000 Hz last 0.125 seconds.
    EXPECT_DOUBLE_EQ(event->seconds, 0.125);
    EXPECT_FALSE(recording->takeEvent()) << "each event is answered once";
    recording->mixed(countingFrames(300), 8000);  // ignored from now on

    const auto summary = recording->finish();
    EXPECT_TRUE(summary.kept) << summary.error;
    EXPECT_TRUE(summary.cutAtSizeLimit);
    EXPECT_EQ(summary.writtenFrames, 1000u);
    EXPECT_EQ(summary.droppedFrames, 0u);
    const Wave wave = parseWave(fileBytes("run.wav"));
    EXPECT_EQ(wave.dataSize, 4000u);
    // 4000 data bytes plus the 36 header bytes that follow the first 8.
    EXPECT_EQ(wave.riffSize, 4036u);
    // Only the first 1000 frames survive, and because the periods count on from 0 they equal
    // countingFrames(1000).
    EXPECT_EQ(wave.samples, countingFrames(1000));
    EXPECT_EQ(files(), std::vector<std::string>{"run.wav"});
}

TEST_F(WaveRecordingTest, ARecordingWithoutSoundIsAHeaderOnlyWave) {
    auto recording = start("run.wav");
    ASSERT_TRUE(recording);
    recording->mixed({}, 48000);  // an empty period changes nothing
    const auto summary = recording->finish();
    EXPECT_TRUE(summary.kept) << summary.error;
    EXPECT_EQ(summary.writtenFrames, 0u);
    const std::string bytes = fileBytes("run.wav");
    ASSERT_EQ(bytes.size(), 44u);
    const Wave wave = parseWave(bytes);
    EXPECT_EQ(wave.riffSize, 36u);
    EXPECT_EQ(wave.dataSize, 0u);
    // With no sound, the rate is whatever the recording picked; the test only requires the header
    // and the summary to agree and the rate to be nonzero.
    EXPECT_EQ(wave.rate, summary.rate);
    EXPECT_EQ(wave.byteRate, summary.rate * 4);
    EXPECT_GT(wave.rate, 0u);
}

TEST_F(WaveRecordingTest, FinishAnswersTheSameSummaryAndIgnoresLaterSound) {
    auto recording = start("run.wav");
    ASSERT_TRUE(recording);
    mix(*recording, {{countingFrames(100), 44100}});
    const auto first = recording->finish();
    recording->mixed(countingFrames(100), 44100);
    recording->discard();  // too late: the file is kept
    const auto second = recording->finish();
    EXPECT_TRUE(second.kept);
    EXPECT_EQ(second.writtenFrames, first.writtenFrames);
    // 200 samples are the first 100 frames only, so the period mixed after finish is not in the
    // file.
    EXPECT_EQ(parseWave(fileBytes("run.wav")).samples.size(), 200u);
    // Destroying the recording after finish leaves the kept file in place.
    recording.reset();
    EXPECT_EQ(files(), std::vector<std::string>{"run.wav"});
}

// Whether the working folder's file system makes files without a name (O_TMPFILE).
bool unnamedFilesHere() {
    // A file opened with O_TMPFILE has no name and goes away when its descriptor is closed, so the
    // probe leaves nothing behind.
    const int probe = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

TEST_F(WaveRecordingTest, DiscardAndDestructionLeaveNothing) {
    for (const bool byDiscard : {true, false}) {
        SCOPED_TRACE(byDiscard ? "discard" : "destructor");
        auto recording = start("run.wav");
        ASSERT_TRUE(recording);
        // Where unnamed files work, nothing at all is visible while recording; elsewhere exactly
        // one dot-named temporary is.
        if (unnamedFilesHere()) {
            EXPECT_EQ(files(), std::vector<std::string>{}) << "a name while recording";
        } else {
            ASSERT_EQ(files().size(), 1u) << "the hidden temporary while recording";
            EXPECT_EQ(files().at(0).front(), '.');
        }
        // 20000 frames give the recording real data to throw away.
        mix(*recording, {{countingFrames(20000), 48000}});
        if (byDiscard) {
            recording->discard();
            EXPECT_EQ(files(), std::vector<std::string>{});
            // After discard, finish reports the file as not kept.
            EXPECT_FALSE(recording->finish().kept);
        }
        // In the round without discard, destruction without finish must remove everything on its
        // own.
        recording.reset();
        EXPECT_EQ(files(), std::vector<std::string>{});
    }
}

TEST_F(WaveRecordingTest, AnEarlierFileIsReplacedAndALinkWrittenThrough) {
    std::filesystem::create_directory("takes");
    for (const char* name : {"older.wav", "takes/real.wav"}) {
        std::ofstream(name) << "an older and much longer file than the new recording";
    }
    // link.wav points into takes; recording through it must write the target and keep the link
    // itself as a link.
    std::filesystem::create_symlink("takes/real.wav", "link.wav");
    for (const std::string name : {"older.wav", "link.wav"}) {
        auto recording = start(name);
        ASSERT_TRUE(recording);
        mix(*recording, {{countingFrames(3), 44100}});
        EXPECT_TRUE(recording->finish().kept);
    }
    EXPECT_EQ(parseWave(fileBytes("older.wav")).samples, countingFrames(3));
    EXPECT_TRUE(std::filesystem::is_symlink("link.wav"));
    EXPECT_EQ(parseWave(fileBytes("takes/real.wav")).samples, countingFrames(3));
    // Only these three entries remain, with no temporary beside either name.
    EXPECT_EQ(files(), (std::vector<std::string>{"link.wav", "older.wav", "takes"}));
    // takes holds just real.wav, so the file behind the link was replaced with nothing left beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("takes"), {}), 1);
}

}  // namespace
}  // namespace loadprobe::record::test
