// The test wave file as a user meets it: loadprobe-cli itself, started in a folder whose
// vestreltestfile.wav is missing, refused, no regular file at all, lying about its size, or
// too big for the memory the program may use.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/RiffBytes.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

constexpr const char* kWave = "vestreltestfile.wav";
constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kPrlimit = "/usr/bin/prlimit";
const std::string kNotFound = "ERROR: File vestreltestfile.wav not found or I/O error \r\n";
const std::string kFatal =
    "Error during tests - Program terminating.\nSee the log file for details.";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class WaveFileProgram : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (::access(kTimeout, X_OK) != 0) GTEST_SKIP() << kTimeout << " is not installed";
    }

    // loadprobe-cli with args, ended after a minute at the latest: a program that blocks
    // shows as status 124, never as a test that hangs.
    static ProgramRun cli(std::vector<std::string> args, std::vector<std::string> limit = {}) {
        args.insert(args.begin(), LOADPROBE_CLI);
        args.insert(args.begin(), {"-k", "5", "60"});
        if (limit.empty()) return runProgram(kTimeout, args, {{}, {"ALSOFT_LOGLEVEL"}});
        limit.push_back("--");
        limit.push_back(kTimeout);
        limit.insert(limit.end(), args.begin(), args.end());
        return runProgram(kPrlimit, limit, {{}, {"ALSOFT_LOGLEVEL"}});
    }

    // A short run of one mode on the software renderer, which every machine has.
    static std::vector<std::string> shortRun(const std::string& buffers = "16") {
        return {"--external-wave", "--device", softwareRenderer(), "--time", "0",
                "--modes",         "2d",       "--buffers",        buffers};
    }

    static std::string softwareRenderer() {
        const ProgramRun list = cli({"--list-devices"});
        std::istringstream in(list.out);
        for (std::string line; std::getline(in, line);) {
            if (contains(line, "\tSoftware renderer (no output)")) {
                return line.substr(0, line.find('\t'));
            }
        }
        ADD_FAILURE() << "no software renderer in\n" << list.out;
        return "0";
    }

    // The "Wave" line of the one results file the run saved.
    std::string waveOfResults() const {
        for (const auto& name : files()) {
            if (name.rfind("VL3D_", 0) == 0) {
                const std::string xml = readFile(name);
                const size_t from = xml.find("<Wave>");
                const size_t to = xml.find("</Wave>");
                if (from != std::string::npos && to != std::string::npos) {
                    return xml.substr(from + 6, to - from - 6);
                }
            }
        }
        return "no results file";
    }
};

// A FIFO without a writer would block the open for good, and with it every command.
TEST_F(WaveFileProgram, NoRegularFileUnderTheNameBlocksNothing) {
    struct Case {
        const char* name;
        std::function<bool()> make;
    };
    const std::vector<Case> cases = {
        {"FIFO", [] { return ::mkfifo(kWave, 0600) == 0; }},
        {"directory", [] { return std::filesystem::create_directory(kWave); }},
        {"device",
         [] {
             std::filesystem::create_symlink("/dev/zero", kWave);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(kWave);
        ASSERT_TRUE(c.make());
        const ProgramRun run = cli({"--list-devices"});
        ASSERT_EQ(run.status, 0) << "124 means it blocked\n" << run.err;
        EXPECT_TRUE(contains(run.out, "Software renderer (no output)")) << run.out;
    }
}

// What the results file says is what the sources played, not what was asked for.
TEST_F(WaveFileProgram, TheResultsNameTheSignalThatReallyPlayed) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string wave;
        bool notFound = false;  // the load's log says the file is not there
    };
    const std::string twoKb(2004, '\x21');
    const std::vector<Case> cases = {
        {"no file", [] {}, "Using internal synth file pattern", true},
        {"FIFO", [] { ASSERT_EQ(::mkfifo(kWave, 0600), 0); }, "Using internal synth file pattern",
         true},
        {"refused: rate 0", [] { writeBytes(kWave, waveFile({.sampleRate = 0}, "abcd")); },
         "Using internal synth file pattern"},
        {"refused: stereo", [] { writeBytes(kWave, waveFile({.channels = 2}, "abcd")); },
         "Using internal synth file pattern"},
        {"refused: data shorter than a source buffer",
         [] { writeBytes(kWave, waveFile({}, "ab")); }, "Using internal synth file pattern"},
        {"refused: a claim the file ends before",
         [] { writeBytes(kWave, riff("WAVE", fmtChunk({}) + chunkHeader("data", 64))); },
         "Using internal synth file pattern"},
        {"2 KB file claiming 255 MB",
         [&twoKb] {
             writeBytes(kWave,
                        riff("WAVE", fmtChunk({}) + chunkHeader("data", 255u << 20) + twoKb));
         },
         "Using external wave file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : files()) std::filesystem::remove_all(name);
        c.make();
        const ProgramRun run = cli(shortRun());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(waveOfResults(), c.wave);
        if (c.notFound) {
            EXPECT_TRUE(contains(readFile("Vestrel3dSoundBench.log"), kNotFound));
        }
    }
}

// The claim decides nothing: the 2 KB are loaded and played, with the reader's complaint.
TEST_F(WaveFileProgram, AClaimOf255MBOnA2KBFileLoadsTheTwoKilobytes) {
    writeBytes(kWave, riff("WAVE", fmtChunk({}) + chunkHeader("data", 255u << 20) +
                                       std::string(2004, 'x')));
    const ProgramRun run = cli(shortRun());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "hResult is 2004Failed to read audio data\n")) << run.err;
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_TRUE(contains(log, "LOAD: Loading wave data 267386880 bytes\r\n"));
    EXPECT_TRUE(contains(log, "Allocating fixed buffers count: 16\r\n"));
    EXPECT_EQ(waveOfResults(), "Using external wave file");
}

// Memory running out while the sources are made ends the run like any failure: logged, the
// fatal message, the device released, no results file; never an abort.
TEST_F(WaveFileProgram, RunningOutOfMemoryIsALoggedFailure) {
    if (kSanitizedBuild) GTEST_SKIP() << kNoAddressLimitUnderSanitizers;
    if (::access(kPrlimit, X_OK) != 0) GTEST_SKIP() << kPrlimit << " is not installed";
    // 32 MB of samples: 16 sources hold 1 GB, far past the 600 MB of address space left.
    writeBytes(kWave, waveFile({}, std::string(32u << 20, '\x05')));
    const ProgramRun run = cli(shortRun(), {"--as=" + std::to_string(600u << 20)});
    ASSERT_EQ(run.status, 1) << "a signal or a timeout shows as -1 or 124\n" << run.err;
    EXPECT_TRUE(contains(run.err, kFatal)) << run.err;
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_TRUE(contains(log, "ERROR: Out of memory, the run is abandoned\r\n") ||
                contains(log, "DSERR_OUTOFMEMORY"))
        << log;
    EXPECT_EQ(log.substr(log.size() - 31), "Terminate AudioThread\r\nDone()\r\n");
    EXPECT_EQ(waveOfResults(), "no results file");
}

}  // namespace
}  // namespace loadprobe::testing
