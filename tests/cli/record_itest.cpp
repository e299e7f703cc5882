// loadprobe-cli --record as a user runs it, on the software renderer: what the recording
// holds, and what a disk that fills up or cannot be written leaves of it.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "RendererEntry.h"
#include "support/ProgramRun.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"
#include "support/WriteTargets.h"

namespace loadprobe::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The fields of a canonical 44-byte PCM WAV header and the frames after it.
struct Wave {
    bool canonical = false;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint32_t dataBytes = 0;
    std::vector<int16_t> samples;  // interleaved
};

template <typename T>
T field(const std::string& bytes, size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

Wave readWave(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    Wave w;
    if (bytes.size() < 44) return w;
    w.canonical = bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 8, "WAVEfmt ") == 0 &&
                  field<uint32_t>(bytes, 4) == bytes.size() - 8 &&
                  field<uint32_t>(bytes, 16) == 16 && field<uint16_t>(bytes, 20) == 1 &&
                  bytes.compare(36, 4, "data") == 0;
    w.channels = field<uint16_t>(bytes, 22);
    w.rate = field<uint32_t>(bytes, 24);
    w.bits = field<uint16_t>(bytes, 34);
    w.dataBytes = field<uint32_t>(bytes, 40);
    w.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(w.samples.data(), bytes.data() + 44, w.samples.size() * 2);
    return w;
}

// Left minus right over left plus right, by energy, in windows of a tenth of a second; windows
// near silence are left out.
std::vector<double> balances(const Wave& w) {
    std::vector<double> out;
    const size_t window = w.rate / 10 * 2;
    for (size_t at = 0; at + window <= w.samples.size(); at += window) {
        double left = 0, right = 0;
        for (size_t i = at; i < at + window; i += 2) {
            left += static_cast<double>(w.samples[i]) * w.samples[i];
            right += static_cast<double>(w.samples[i + 1]) * w.samples[i + 1];
        }
        const double quiet = 100.0 * 100.0 * window;  // below an average of 100 per sample
        if (left + right > quiet) out.push_back((left - right) / (left + right));
    }
    return out;
}

// How long the recording goes on after its last loud stretch: the tail a mode leaves once its
// sources stop, in seconds.
double tailSeconds(const Wave& w) {
    const size_t window = w.rate / 20 * 2;
    size_t end = w.samples.size();
    for (; end >= window; end -= window) {
        double energy = 0;
        for (size_t i = end - window; i < end; ++i) {
            energy += static_cast<double>(w.samples[i]) * w.samples[i];
        }
        if (energy / static_cast<double>(window) > 1000.0 * 1000.0) break;
    }
    return static_cast<double>(w.samples.size() - end) / 2.0 / w.rate;
}

class CliRecording : public TempDirTest {
protected:
    static ProgramRun cli(const std::vector<std::string>& args) {
        return runProgram(LOADPROBE_CLI, args);
    }
    static std::string renderer() {
        static const std::string index = softwareRendererIndex(cli({"--list-devices"}).out);
        return index;
    }
    static std::vector<std::string> recordedRun(const std::string& modes, const std::string& file) {
        return {"--device", renderer(), "--time", "2",        "--buffers",
                "4",        "--modes",  modes,    "--record", file};
    }
    // Three modes with sound after the idle one: a signal sent early in the first ends the run
    // well before it would end by itself.
    static std::vector<std::string> longRecordedRun(const std::string& file) {
        return {"--device", renderer(), "--time",      "5",        "--buffers",
                "2",        "--modes",  "2d,3dhw,eax", "--record", file};
    }
    // Waits until the run log holds the text: once it has any, start-up (the recording's too)
    // is over; "Test1" is the first mode with sound.
    static bool awaitRunLog(const std::string& text = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(kRunLog, std::ios::binary);
            const std::string log{std::istreambuf_iterator<char>(in), {}};
            if (!log.empty() && log.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static constexpr const char* kRunLog = "Vestrel3dSoundBench.log";
};

// The 3D sources move every 50 ms, so the balance of a 3D run wanders; 2D sources sit in the
// middle whatever the motion does. The reverb of 3D + EAX rings on after the sources stop.
TEST_F(CliRecording, TheRecordingHoldsTheRunAnd3DSoundMovesBetweenTheChannels) {
    ASSERT_FALSE(renderer().empty());
    struct Case {
        const char* modes;
        bool moves;
        bool reverb;
    };
    for (const Case c :
         {Case{"3dhw", true, false}, Case{"2d", false, false}, Case{"eax", true, true}}) {
        SCOPED_TRACE(c.modes);
        const std::string file = std::string(c.modes) + ".wav";
        const ProgramRun run = cli(recordedRun(c.modes, file));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, EndsWith(".xml\nRecorded " + file + "\n"));

        const Wave w = readWave(file);
        ASSERT_TRUE(w.canonical);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 44100u);
        EXPECT_EQ(w.dataBytes, w.samples.size() * 2);
        // The mode plays for its warm-up and its two seconds of samples.
        EXPECT_GE(w.samples.size() / 2, 2u * 44100u);

        const std::vector<double> b = balances(w);
        ASSERT_GE(b.size(), 10u) << "the recording is nearly silent";
        const auto [low, high] = std::minmax_element(b.begin(), b.end());
        if (c.moves) {
            EXPECT_GT(*high - *low, 0.3) << "from " << *low << " to " << *high;
        } else {
            EXPECT_LT(*high - *low, 0.02) << "from " << *low << " to " << *high;
            EXPECT_LT(std::abs(*low), 0.02);
        }
        if (c.reverb) {
            EXPECT_GT(tailSeconds(w), 1.0);
        } else {
            EXPECT_LT(tailSeconds(w), 0.2);
        }
    }
    // Nothing but the run's own files and the recordings.
    std::vector<std::string> names = files();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.rfind("VL3D_", 0) == 0; }),
                names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"2d.wav", "3dhw.wav", "Vestrel3dSoundBench.log",
                                               "eax.wav"}));
}

TEST_F(CliRecording, AFullDiskEndsTheRecordingAndTheRunGoesOn) {
    ASSERT_FALSE(renderer().empty());
    SmallFileSystem disk("disk", SmallFileSystem::Kind::Small);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string file = (disk.path() / "run.wav").string();
    const ProgramRun run = cli(recordedRun("2d", file));

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("loadprobe-cli: recording to " + file +
                                   " stopped: " + std::strerror(ENOSPC) +
                                   "; the run goes on, the recording will not be kept\n"));
    EXPECT_THAT(run.err, HasSubstr("loadprobe-cli: the recording " + file +
                                   " is not kept: writing it failed during the run\n"));
    // The run itself is whole and saved.
    EXPECT_THAT(run.out, HasSubstr("DirectSound 2D\t4\t44100\t"));
    EXPECT_THAT(run.out, EndsWith(".xml\n"));
    EXPECT_TRUE(disk.files().empty()) << "a partial recording or its temporary file is left";
}

// A name the recording could never take is said before the run measures, not after it.
TEST_F(CliRecording, ANameThatCannotBeCreatedIsRefusedBeforeTheRun) {
    ASSERT_FALSE(renderer().empty());
    SmallFileSystem disk("disk", SmallFileSystem::Kind::ReadOnly);
    struct Case {
        std::string file;
        int error;
    };
    std::vector<Case> cases = {{std::string(252, 'a') + ".wav", ENAMETOOLONG},
                               {"no-such-folder/run.wav", ENOENT}};
    if (disk.mounted()) cases.push_back({(disk.path() / "run.wav").string(), EROFS});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = cli(recordedRun("2d", c.file));
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, EndsWith("loadprobe-cli: cannot record to " + c.file + ": " +
                                      std::strerror(c.error) + "\n"));
        EXPECT_THAT(run.err, Not(HasSubstr("Empty CPU test"))) << "the run measured first";
        EXPECT_EQ(run.out, "");
        for (const std::string& name : files()) EXPECT_NE(name.rfind("VL3D_", 0), 0u) << name;
    }
}

// The recording must not take the place of a file the run writes, nor of the file its results
// lines go to: each is refused before anything is created, however it is named.
TEST_F(CliRecording, TheRunsOwnFilesAndStandardOutputAreRefused) {
    ASSERT_FALSE(renderer().empty());
    constexpr const char* kRunFile = "is this folder's run log or one of its results files";
    constexpr const char* kStream = "is where this program's standard output or standard error";
    std::filesystem::create_directory("sub");
    std::filesystem::create_symlink("Vestrel3dSoundBench.log", "log-link.wav");
    // The machine's own /dev/stdout and /dev/stderr stay out of it: a refusal that failed would
    // rename the recording over them. These links are what they are.
    std::filesystem::create_directory("dev");
    std::filesystem::create_symlink("/proc/self/fd/1", "dev/stdout");
    std::filesystem::create_symlink("/proc/self/fd/2", "dev/stderr");
    struct Case {
        std::string file;
        const char* says;
        bool stdoutToFile;  // standard output redirected to out.txt
    };
    const Case cases[] = {
        {"Vestrel3dSoundBench.log", kRunFile, false},
        {"sub/../Vestrel3dSoundBench.log", kRunFile, false},
        {"log-link.wav", kRunFile, false},
        {"VL3D_Sunday_13_December_2026_10_21_41.xml", kRunFile, false},
        {"dev/stdout", kStream, false},
        {"/dev/fd/1", kStream, false},
        {"dev/stderr", kStream, false},
        {"out.txt", kStream, true},
        {"dev/stdout", kStream, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.stdoutToFile ? " with standard output in out.txt" : ""));
        std::ofstream("out.txt", std::ios::binary) << "earlier results\n";
        ProgramLimits limits;
        if (c.stdoutToFile) limits.stdoutPath = "out.txt";
        const ProgramRun run = runProgram(LOADPROBE_CLI, recordedRun("2d", c.file), {}, limits);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, StartsWith("loadprobe-cli: --record " + c.file + " " + c.says));
        EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readFile("out.txt"), "earlier results\n");
        EXPECT_EQ(files(), (std::vector<std::string>{"dev", "log-link.wav", "out.txt", "sub"}));
        EXPECT_TRUE(std::filesystem::is_symlink("dev/stdout"));
        EXPECT_TRUE(std::filesystem::is_symlink("dev/stderr"));
    }
}

// A run that is killed while it records leaves no trace of the recording: the file has no name
// until it is complete. Where the folder's file system cannot make unnamed files a hidden
// temporary stays behind, as nothing can remove it after SIGKILL.
TEST_F(CliRecording, AKilledRunLeavesNoTemporaryBehind) {
    ASSERT_FALSE(renderer().empty());
    const int unnamed = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (unnamed < 0) GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
    ::close(unnamed);

    StartedProgram run(LOADPROBE_CLI, longRecordedRun("run.wav"));
    ASSERT_TRUE(run.started());
    // The recording is open before the run log's first line.
    ASSERT_TRUE(awaitRunLog());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run.signal(SIGKILL);
    run.wait();
    for (const std::string& name : files()) {
        EXPECT_EQ(name, kRunLog) << "left behind by a killed run";
    }
}

// The reader of the FIFO opened it and never reads: the first SIGINT ends the run, whatever the
// recording's writer is waiting for at that moment, and nothing is kept.
TEST_F(CliRecording, TheFirstStopSignalEndsARunWhoseFifoReaderStalled) {
    ASSERT_FALSE(renderer().empty());
    ASSERT_EQ(::mkfifo("run.wav", 0644), 0);
    FifoReader stalled("run.wav", FifoReader::Kind::Stalled);
    ASSERT_TRUE(stalled.open());

    StartedProgram run(LOADPROBE_CLI, longRecordedRun("run.wav"));
    ASSERT_TRUE(run.started());
    // Into the first mode with sound, long enough for the writer to fill the reader's pipe and
    // wait on it.
    ASSERT_TRUE(awaitRunLog("Test1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    run.signal(SIGINT);
    // The writer is waiting on the stalled reader by now; a wait that nothing ends would hold
    // the end of the run for ever.
    const ProgramRun ended = run.wait(std::chrono::seconds(30));
    ASSERT_FALSE(ended.killed) << "the first SIGINT did not end the run";
    EXPECT_EQ(ended.status, 128 + SIGINT) << ended.err;
    EXPECT_THAT(ended.err, HasSubstr("run.wav"));
    EXPECT_TRUE(std::filesystem::is_fifo("run.wav"));
    EXPECT_EQ(files(), (std::vector<std::string>{kRunLog, "run.wav"}));
}

}  // namespace
}  // namespace loadprobe::testing
