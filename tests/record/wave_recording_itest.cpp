// The recording against real file-system faults and a real slow reader: a full disk, a
// read-only folder, a folder or FIFO under the name, and a FIFO nobody reads yet.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WaveBytes.h"
#include "record/WaveRecording.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/WriteTargets.h"

namespace loadprobe::record::test {
namespace {

using testing::SmallFileSystem;

class WaveRecordingFaultTest : public testing::TempDirTest {};

TEST_F(WaveRecordingFaultTest, ANameThatCannotTakeTheFileIsRefusedAtStart) {
    std::filesystem::create_directory("folder.wav");
    ASSERT_EQ(::mkfifo("unread.wav", 0644), 0);
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing/run.wav", "No such file or directory"},
        {"folder.wav", "Is a directory"},
        {"unread.wav", "No such device or address"},  // a FIFO nobody reads is not waited on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(WaveRecording::start(c.path, error));
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"folder.wav", "unread.wav"}));
    EXPECT_TRUE(std::filesystem::is_empty("folder.wav"));
}

TEST_F(WaveRecordingFaultTest, AReadOnlyFolderIsRefusedAtStartWithTheReason) {
    SmallFileSystem disk("disk", SmallFileSystem::Kind::ReadOnly);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    std::string error;
    EXPECT_FALSE(WaveRecording::start((disk.path() / "run.wav").string(), error));
    EXPECT_EQ(error, "Read-only file system");
    EXPECT_EQ(disk.files(), std::vector<std::string>{});
}

// The disk full from the first byte, and full after the first few kilobytes: either way the
// recording ends at once with the reason, the run's sound keeps coming and is ignored, and
// nothing is left, neither under the name nor beside it.
TEST_F(WaveRecordingFaultTest, AFullDiskEndsTheRecordingAndLeavesNothing) {
    struct Case {
        const char* name;
        size_t freedBytes;
    };
    const Case cases[] = {{"full from the start", 0}, {"fills up while recording", 12 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmallFileSystem::Files spare = {{"spare", std::string(c.freedBytes, 's')}};
        SmallFileSystem disk("disk", SmallFileSystem::Kind::Full,
                             c.freedBytes > 0 ? spare : SmallFileSystem::Files{});
        if (!disk.mounted()) GTEST_SKIP() << disk.reason();
        if (c.freedBytes > 0) std::filesystem::remove(disk.path() / "spare");

        std::string error;
        auto recording = WaveRecording::start((disk.path() / "run.wav").string(), error);
        ASSERT_TRUE(recording) << error;
        std::thread mixer([&] {
            // A second of sound, far more than the disk has room for.
            for (int i = 0; i < 50; ++i) recording->mixed(countingFrames(960), 48000);
        });
        mixer.join();
        const auto summary = recording->finish();

        const auto event = recording->takeEvent();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, WaveRecording::Event::Kind::WriteFailed);
        EXPECT_EQ(event->reason, "No space left on device");
        EXPECT_FALSE(recording->takeEvent());
        EXPECT_FALSE(summary.kept);
        EXPECT_EQ(summary.error, "No space left on device");
        EXPECT_EQ(summary.writtenFrames, 0u);
        EXPECT_EQ(disk.files(), std::vector<std::string>{});
    }
}

// The writer held up by a FIFO nobody reads yet: the mixer's periods beyond what the queue of
// two, the writer's own buffer and the pipe can hold are dropped, never waited for. The amounts
// make the drop certain whatever the threads' timing.
TEST_F(WaveRecordingFaultTest, SoundTheDiskCannotTakeInTimeIsDroppedAndCounted) {
    ASSERT_EQ(::mkfifo("pipe.wav", 0644), 0);
    const int reader = ::open("pipe.wav", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    std::string error;
    auto recording =
        WaveRecording::start("pipe.wav", error, WaveRecording::Limits{.queuePeriods = 2});
    ASSERT_TRUE(recording) << error;
    constexpr size_t kPeriods = 100, kFrames = 1024;
    std::thread mixer([&] {
        for (size_t period = 0; period < kPeriods; ++period) {
            // Every frame of a period carries its number, so the file shows which arrived.
            std::vector<int16_t> samples(kFrames * 2, static_cast<int16_t>(period));
            recording->mixed(samples, 48000);
        }
    });
    mixer.join();

    // Now read it all, while finish() writes what is still queued.
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    std::string bytes;
    std::thread drain([&] {
        char buffer[65536];
        for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<size_t>(got));
        }
    });
    const auto summary = recording->finish();
    drain.join();
    ::close(reader);

    EXPECT_TRUE(summary.kept) << summary.error;
    EXPECT_EQ(summary.writtenFrames + summary.droppedFrames, kPeriods * kFrames);
    // At most the pipe (64 KiB), the writer's buffer (64 KiB and a period) and two periods can
    // be ahead of the reader: 400 KiB offered leaves more than half of it dropped.
    EXPECT_GT(summary.droppedFrames, kPeriods * kFrames / 2);
    EXPECT_EQ(summary.droppedFrames % kFrames, 0u) << "whole periods are dropped";

    const Wave wave = parseWave(bytes);
    ASSERT_EQ(bytes.size(), 44 + summary.writtenFrames * 4);
    EXPECT_EQ(wave.rate, 48000u);
    // A FIFO cannot be gone back over: its sizes are those of the longest recording.
    EXPECT_EQ(wave.dataSize, 0xFFFFFFD8u);
    EXPECT_EQ(wave.riffSize, 0xFFFFFFFCu);
    // Whole periods in their order, the first among them.
    ASSERT_EQ(wave.samples.size() % (kFrames * 2), 0u);
    int previous = -1;
    for (size_t at = 0; at < wave.samples.size(); at += kFrames * 2) {
        const int16_t period = wave.samples[at];
        EXPECT_GT(period, previous);
        EXPECT_EQ(
            std::count(wave.samples.begin() + static_cast<ptrdiff_t>(at),
                       wave.samples.begin() + static_cast<ptrdiff_t>(at + kFrames * 2), period),
            static_cast<ptrdiff_t>(kFrames * 2));
        previous = period;
    }
    EXPECT_EQ(wave.samples.front(), 0);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.wav"));
    EXPECT_EQ(files(), std::vector<std::string>{"pipe.wav"});
}

// A reader of the FIFO that goes away ends the recording like a full disk would; it must not end
// the program with it.
TEST_F(WaveRecordingFaultTest, AReaderThatGoesAwayEndsOnlyTheRecording) {
    ASSERT_EQ(::mkfifo("pipe.wav", 0644), 0);
    const int reader = ::open("pipe.wav", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string error;
    auto recording = WaveRecording::start("pipe.wav", error);
    ASSERT_TRUE(recording) << error;
    ::close(reader);
    std::thread mixer([&] {
        for (int i = 0; i < 50; ++i) recording->mixed(countingFrames(960), 48000);
    });
    mixer.join();
    const auto summary = recording->finish();
    const auto event = recording->takeEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, WaveRecording::Event::Kind::WriteFailed);
    EXPECT_EQ(event->reason, "Broken pipe");
    EXPECT_FALSE(summary.kept);
    EXPECT_EQ(summary.error, "Broken pipe");
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.wav"));
}

// A reader that opened the FIFO and stopped reading ends the recording after the bounded wait,
// with a reason that says so, instead of holding the writer (and the end of the run) for ever.
TEST_F(WaveRecordingFaultTest, AReaderThatStopsReadingEndsTheRecordingAfterTheWait) {
    ASSERT_EQ(::mkfifo("pipe.wav", 0644), 0);
    testing::FifoReader stalled("pipe.wav", testing::FifoReader::Kind::Stalled);
    ASSERT_TRUE(stalled.open());
    std::string error;
    auto recording = WaveRecording::start("pipe.wav", error);
    ASSERT_TRUE(recording) << error;
    std::thread mixer([&] {
        for (int i = 0; i < 50; ++i) recording->mixed(countingFrames(960), 48000);
    });
    mixer.join();
    const auto summary = recording->finish();
    const std::string reason = "The reader stopped reading: nothing was taken for 5 seconds";
    const auto event = recording->takeEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, WaveRecording::Event::Kind::WriteFailed);
    EXPECT_EQ(event->reason, reason);
    EXPECT_FALSE(summary.kept);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.wav"));
    EXPECT_EQ(files(), std::vector<std::string>{"pipe.wav"});
}

}  // namespace
}  // namespace loadprobe::record::test
