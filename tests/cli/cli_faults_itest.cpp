// loadprobe-cli run as a program against real faults: a results file or report that cannot be
// written fails the command with the reason and leaves nothing partial behind, two runs never
// share a folder, the commands that measure nothing leave the run log alone, and lost standard
// output fails every command.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "RendererEntry.h"
#include "engine/Results.h"
#include "support/ProgramRun.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"
#include "support/WriteTargets.h"

namespace loadprobe::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

constexpr const char* kLog = "Vestrel3dSoundBench.log";

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<std::string> resultsFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.find("VL3D_") != std::string::npos) names.push_back(name);
    }
    return names;
}

class CliFaults : public TempDirTest {
protected:
    static ProgramRun cli(const std::vector<std::string>& args) {
        return runProgram(LOADPROBE_CLI, args);
    }
    // The same, with standard output going to a device that is always full: a scratch node in
    // the test's folder, made by makeFullDevice(kFullDevice), never the machine's own.
    static ProgramRun cliIntoFullDevice(const std::vector<std::string>& args) {
        return runProgram(LOADPROBE_CLI, args, {}, {kFullDevice});
    }
    static constexpr const char* kFullDevice = "full-device";
    // Starts a 3-second run and waits until it has begun its log: start-up is over by then,
    // and the run holds its folder. The log is still empty when the run never got that far.
    static std::future<ProgramRun> startHoldingRun() {
        std::vector<std::string> longer = shortRun();
        longer[3] = "3";
        auto run = std::async(std::launch::async, [longer] { return cli(longer); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readFile(kLog).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return run;
    }
    // A short run on the software renderer.
    static std::vector<std::string> shortRun() {
        return {"--device", renderer(), "--time", "1", "--buffers", "2", "--modes", "2d"};
    }
    static std::string renderer() {
        static const std::string index = softwareRendererIndex(cli({"--list-devices"}).out);
        return index;
    }

    static void write(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

TEST_F(CliFaults, ARunThatCannotSaveSaysWhyFailsAndLeavesNoPartialFile) {
    ASSERT_FALSE(renderer().empty());
    SmallFileSystem disk("disk", SmallFileSystem::Kind::Full);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(disk.path());
    const ProgramRun run = cli(shortRun());
    std::filesystem::current_path(home);

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(count(run.err, "Cannot save "), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("\nloadprobe-cli: Cannot save VL3D_"));
    EXPECT_THAT(run.err, EndsWith(std::string(".xml: ") + std::strerror(ENOSPC) + "\n"));
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(resultsFilesIn(disk.path()).empty());
}

// A folder where no file can be created is said at once, not after minutes of measuring.
TEST_F(CliFaults, AReadOnlyFolderIsRefusedBeforeTheRunMeasures) {
    ASSERT_FALSE(renderer().empty());
    SmallFileSystem disk("disk", SmallFileSystem::Kind::ReadOnly);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(disk.path());
    const ProgramRun run = cli(shortRun());
    std::filesystem::current_path(home);

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, rendererNoteFor(renderer()) +
                           "loadprobe-cli: cannot save results in this folder (" +
                           std::filesystem::absolute(disk.path()).string() +
                           "): " + std::strerror(EROFS) + "\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(CliFaults, AFolderUnderTheResultsNameFailsTheRun) {
    ASSERT_FALSE(renderer().empty());
    // The name follows the clock: every name of the next five minutes is a folder.
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 300; ++s) {
        const std::time_t then = now + s;
        std::tm local{};
        localtime_r(&then, &local);
        const platform::LocalTime time{
            static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
            static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec),         0};
        std::filesystem::create_directory(engine::resultsFileName(time, false));
    }
    const ProgramRun run = cli(shortRun());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("\nloadprobe-cli: Cannot save VL3D_"));
    EXPECT_THAT(run.err, EndsWith(std::string(".xml: ") + std::strerror(EISDIR) + "\n"));
    for (const auto& name : resultsFilesIn(".")) {
        EXPECT_TRUE(std::filesystem::is_directory(name)) << name;
    }
}

TEST_F(CliFaults, AReportThatCannotBeWrittenSaysWhyAndFails) {
    std::filesystem::create_directory("folder.txt");
    SmallFileSystem disk("disk", SmallFileSystem::Kind::Full, {{"card.txt", "older report"}});
    struct Case {
        std::string file;
        std::string reason;
    };
    std::vector<Case> cases = {{"no-such-folder/card.txt", std::strerror(ENOENT)},
                               {"folder.txt", std::strerror(EISDIR)}};
    if (disk.mounted()) cases.push_back({"disk/card.txt", std::strerror(ENOSPC)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = cli({"--report", c.file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "loadprobe-cli: Cannot save " + c.file + ": " + c.reason + "\n");
    }
    if (disk.mounted()) {
        EXPECT_EQ(readFile("disk/card.txt"), "older report");
        EXPECT_EQ(disk.files(), std::vector<std::string>{"card.txt"});
    }
}

TEST_F(CliFaults, CommandsThatMeasureNothingLeaveTheRunLogByteForByte) {
    const std::string previous = "Enumerating:\r\nTest0 - Empty\r\nTerminate AudioThread\r\n";
    write(kLog, previous);
    const std::vector<std::vector<std::string>> cases = {
        {"--list-devices"}, {"--report", "card.txt"}, {"--device", "99"}, {"--version"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        cli(args);
        EXPECT_EQ(readFile(kLog), previous);
    }
    EXPECT_TRUE(fileExists("card.txt"));
}

TEST_F(CliFaults, LostStandardOutputFailsEveryCommand) {
    ASSERT_FALSE(renderer().empty());
    if (const std::string made = makeFullDevice(kFullDevice); !made.empty()) GTEST_SKIP() << made;
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"--list-devices"}, shortRun()};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const ProgramRun run = cliIntoFullDevice(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.err, EndsWith(std::string("loadprobe-cli: cannot write to standard "
                                                  "output: ") +
                                      std::strerror(ENOSPC) + "\n"));
    }
    EXPECT_EQ(resultsFilesIn(".").size(), 1u);  // the run's file itself was saved
}

TEST_F(CliFaults, ASecondRunInTheSameFolderIsRefusedWhileTheFirstRuns) {
    ASSERT_FALSE(renderer().empty());
    auto first = startHoldingRun();
    ASSERT_FALSE(readFile(kLog).empty());

    const ProgramRun second = cli(shortRun());
    const ProgramRun firstRun = first.get();
    EXPECT_EQ(second.status, 2);
    EXPECT_THAT(second.err, MatchesRegex("loadprobe-cli: another run is using this folder \\(" +
                                         std::filesystem::current_path().string() +
                                         ", pid [0-9]+\\): wait for it to end or run in "
                                         "another folder\n"));
    EXPECT_EQ(second.out, "");

    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    ASSERT_EQ(resultsFilesIn(".").size(), 1u);
    EXPECT_THAT(firstRun.out, HasSubstr("Saved " + resultsFilesIn(".").front() + "\n"));
    // One run's lines only, in one piece.
    const std::string log = readFile(kLog);
    EXPECT_EQ(count(log, "Enumerating:"), 1u) << log;
    EXPECT_EQ(count(log, "Test0 - Empty\r\n"), 1u) << log;
    EXPECT_THAT(log, EndsWith("Done()\r\n"));
}

// Whatever becomes of the run log during a run, the folder stays the run's: the log removed,
// or a report asked for under its name.
TEST_F(CliFaults, TheFolderStaysHeldWhenItsRunLogIsRemoved) {
    ASSERT_FALSE(renderer().empty());
    auto first = startHoldingRun();
    ASSERT_FALSE(readFile(kLog).empty());
    std::filesystem::remove(kLog);

    const ProgramRun second = cli(shortRun());
    const ProgramRun report = cli({"--report", kLog});
    const ProgramRun firstRun = first.get();
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_THAT(second.err, StartsWith("loadprobe-cli: another run is using this folder ("));
    EXPECT_EQ(report.status, 2) << report.err;
    EXPECT_EQ(report.err, std::string("loadprobe-cli: --report ") + kLog +
                              " is this folder's run log or one of its results files; name "
                              "another file\n");
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_EQ(resultsFilesIn(".").size(), 1u);
    // The lines written after the removal: the first run's alone.
    const std::string log = readFile(kLog);
    EXPECT_EQ(count(log, "Enumerating:"), 0u) << log;
    EXPECT_THAT(log, EndsWith("Done()\r\n"));
}

// A command refused for its arguments leaves the folder exactly as it found it.
TEST_F(CliFaults, ARefusedCommandLeavesNoFile) {
    ASSERT_FALSE(renderer().empty());
    // Short runs, should a refusal ever let one through.
    const std::vector<std::vector<std::string>> cases = {
        {"--modes", "3dsw", "--batch", "--time", "0"},
        {"--device", "99", "--time", "0"},
        {"--modes", "2d", "--rate", "1", "--time", "0"},
        {"--record", kLog, "--time", "0"},
        {"--report", kLog},
        {"--record", "take.wav", "--batch", "--time", "0"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ProgramRun run = cli(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(".")) << run.err;
    }
}

TEST_F(CliFaults, ARunLogThatIsALinkIsReplacedNotFollowed) {
    ASSERT_FALSE(renderer().empty());
    write("target.txt", "someone else's file\n");
    std::filesystem::create_symlink("target.txt", kLog);
    const ProgramRun run = cli(shortRun());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile("target.txt"), "someone else's file\n");
    EXPECT_FALSE(std::filesystem::is_symlink(kLog));
    EXPECT_TRUE(std::filesystem::is_regular_file(kLog));
    EXPECT_THAT(readFile(kLog), StartsWith("Enumerating:"));
}

// --report onto the program's own standard output prints the report there: the file the
// output goes to is written through, never replaced under it. A scratch link stands for
// /dev/stdout, so that a fault renames nothing over the machine's own.
TEST_F(CliFaults, AReportOntoStandardOutputIsPrintedThere) {
    std::filesystem::create_directory("dev");
    std::filesystem::create_symlink("/proc/self/fd/1", "dev/stdout");
    const ProgramRun own = cli({"--report", "card.txt"});
    ASSERT_EQ(own.status, 0) << own.err;
    const std::string card = readFile("card.txt");
    // All but the last line, the measured speed.
    const auto withoutSpeed = [](const std::string& report) {
        const size_t last = report.rfind('\n', report.size() >= 2 ? report.size() - 2 : 0);
        return last == std::string::npos ? report : report.substr(0, last);
    };
    ASSERT_THAT(card, StartsWith("Device: "));

    const auto inode = [](const char* name) {
        struct stat info {};
        return ::stat(name, &info) == 0 ? info.st_ino : 0;
    };
    struct Case {
        std::string file;
        bool stdoutToFile;  // standard output redirected to out.txt
    };
    const Case cases[] = {
        {"dev/stdout", false}, {"/dev/fd/1", false}, {"dev/stdout", true}, {"out.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.stdoutToFile ? " with standard output in out.txt" : ""));
        write("out.txt", "");
        const auto before = inode("out.txt");
        ProgramLimits limits;
        if (c.stdoutToFile) limits.stdoutPath = "out.txt";
        const ProgramRun run = runProgram(LOADPROBE_CLI, {"--report", c.file}, {}, limits);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string printed = c.stdoutToFile ? readFile("out.txt") : run.out;
        EXPECT_EQ(withoutSpeed(printed), withoutSpeed(card));
        EXPECT_EQ(inode("out.txt"), before);
        EXPECT_TRUE(std::filesystem::is_symlink("dev/stdout"));
    }
}

}  // namespace
}  // namespace loadprobe::testing
