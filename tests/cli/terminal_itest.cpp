// loadprobe-cli run as a program: standard output carries only results, and the sound
// libraries' own complaints reach the terminal only when the user asks for them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RendererEntry.h"
#include "engine/SessionIdleCounter.h"
#include "support/ProgramRun.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A sound system that complains on any machine: ALSA cannot read its configuration and OpenAL
// Soft tries nothing but ALSA.
const std::vector<std::string> kComplainingSound = {"ALSA_CONFIG_PATH=/nonexistent/alsa.conf",
                                                    "ALSOFT_DRIVERS=alsa"};

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CliTerminal : public TempDirTest {
protected:
    static ProgramRun cli(const std::vector<std::string>& args,
                          std::vector<std::string> environment = {}) {
        environment.insert(environment.end(), kComplainingSound.begin(), kComplainingSound.end());
        return runProgram(LOADPROBE_CLI, args, {environment, {"ALSOFT_LOGLEVEL"}});
    }
};

TEST_F(CliTerminal, TheLibrariesSpeakOnlyWhenAsked) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        bool alsaHeard;
        bool openAlHeard;
    };
    const Case cases[] = {
        {"by default", {"--list-devices"}, {}, false, false},
        {"--verbose", {"--list-devices", "--verbose"}, {}, true, true},
        {"the user's own OpenAL log level", {"--list-devices"}, {"ALSOFT_LOGLEVEL=1"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = cli(c.args, c.environment);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("ALSA lib") != std::string::npos, c.alsaHeard) << run.err;
        EXPECT_EQ(run.err.find("AL lib:") != std::string::npos, c.openAlHeard) << run.err;
        if (!c.alsaHeard && !c.openAlHeard) {
            EXPECT_EQ(run.err, "");
        }

        const auto lines = linesOf(run.out);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) EXPECT_EQ(split(line, '\t').size(), 8u) << line;
        EXPECT_THAT(lines.back(), HasSubstr("\tSoftware renderer (no output)"));
    }
}

// Where the sound server's client library is installed, OpenAL Soft loads it, and it looks for
// the user's server under the home folder: with HOME unset it makes folders under the home of
// the password database and in the temporary folder, with HOME read-only it says twice on
// standard error that it cannot. A device list does neither, and finds the same devices.
TEST_F(CliTerminal, AListWithoutAUsableHomeMakesNoFolderAndSaysNothing) {
    const SmallFileSystem home("home", SmallFileSystem::Kind::ReadOnly);
    if (!home.mounted()) GTEST_SKIP() << home.reason();
    const std::filesystem::path tmp = std::filesystem::current_path() / "tmp";
    std::filesystem::create_directory(tmp);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path userFolder = std::filesystem::path(user->pw_dir) / ".config/pulse";
    const bool userFolderBefore = std::filesystem::exists(userFolder);
    const std::vector<std::string> untouched = {"PULSE_SERVER", "XDG_RUNTIME_DIR", "ALSOFT_DRIVERS",
                                                "ALSOFT_LOGLEVEL"};
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::vector<std::string> unset;
    };
    const std::string homeVariable = "HOME=" + std::filesystem::absolute(home.path()).string();
    const Case cases[] = {
        {"HOME unset", {"TMPDIR=" + tmp.string()}, {"HOME"}},
        {"HOME read-only", {"TMPDIR=" + tmp.string(), homeVariable}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> unset = c.unset;
        unset.insert(unset.end(), untouched.begin(), untouched.end());
        const ProgramRun run = runProgram(LOADPROBE_CLI, {"--list-devices"}, {c.set, unset});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_THAT(run.out, HasSubstr("\tSoftware renderer (no output)"));
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        if (!userFolderBefore) {
            EXPECT_FALSE(std::filesystem::exists(userFolder));
        }
    }
}

// Asked for diagnostics, the program also names each OpenAL call that failed and OpenAL's own
// error for it; unasked, it stays silent (above).
TEST_F(CliTerminal, AVerboseListNamesTheOpenAlCallThatFailed) {
    const ProgramRun run = cli({"--list-devices", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, ::testing::ContainsRegex(
                             "\nopenal: alcOpenDevice failed: ALC_[A-Z_]+ \\(0xA00[1-5]\\)\n"))
        << run.err;
    EXPECT_THAT(run.out, HasSubstr("\tSoftware renderer (no output) (renderer)\t"));
}

TEST_F(CliTerminal, AShortRunPrintsOnlyResultsOnStandardOutput) {
    const ProgramRun list = cli({"--list-devices"});
    ASSERT_EQ(list.status, 0);
    const std::string renderer = split(linesOf(list.out).back(), '\t').front();

    const ProgramRun run =
        cli({"--device", renderer, "--time", "1", "--buffers", "2", "--modes", "2d"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0],
              "mode\tsources\tsample_rate\tsamples\tmean_load_percent\tbenchmark_cpu_percent\t"
              "server_cpu_percent");
    EXPECT_THAT(lines[1], StartsWith("Empty CPU test\t0\t0\t"));
    EXPECT_THAT(lines[2], StartsWith("DirectSound 2D\t2\t44100\t"));
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(split(lines[i], '\t').size(), 7u) << lines[i];
    EXPECT_THAT(lines[3], ::testing::MatchesRegex("Saved VL3D_.*\\.xml"));

    // The wave reader's line and the progress go to standard error; the libraries stay quiet.
    // Where no sound server answers, the renderer is device 0, which a line says first.
    EXPECT_THAT(run.err,
                StartsWith(rendererNoteFor(renderer) + "Cannot find file vestreltestfile.wav\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("ALSA lib")));
    EXPECT_THAT(run.err, Not(HasSubstr("AL lib:")));
    EXPECT_THAT(run.err, Not(HasSubstr("load measured")));
}

// Linux tells each thread's processor time, so the meter measures the idle time itself; asked
// for more, the program says so after the run.
TEST_F(CliTerminal, AVerboseRunSaysTheLoadCameFromProcessorTime) {
    const ProgramRun list = cli({"--list-devices"});
    ASSERT_EQ(list.status, 0);
    const std::string renderer = split(linesOf(list.out).back(), '\t').front();

    const ProgramRun run =
        cli({"--device", renderer, "--time", "1", "--buffers", "2", "--modes", "2d", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("\nloadprobe-cli: load measured from the processor time of the idle "
                          "counter threads\n"));
    EXPECT_EQ(linesOf(run.out).size(), 4u) << run.out;
    // Where the kernel groups sessions the counters ran in a session of their own, and the
    // program says where before it says how.
    const std::string placement =
        engine::sessionsGrouped()
            ? "\nloadprobe-cli: idle counters ran in a helper process of their own session at the "
              "lowest session weight\nloadprobe-cli: load measured"
            : "\nloadprobe-cli: idle counters ran in this process, as the kernel does not group "
              "sessions (kernel.sched_autogroup_enabled is not 1); a busy program of another "
              "session reads as less load than it is\nloadprobe-cli: load measured";
    EXPECT_THAT(run.err, HasSubstr(placement));
}

}  // namespace
}  // namespace loadprobe::testing
