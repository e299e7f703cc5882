// loadscope-cli run as a program against what a file system can do to it: a FIFO, a directory
// or a device where a results file is expected, a file far too large to be one, a full disk
// under the picture and a standard output that takes nothing; and against its surroundings: a
// file the user may not read, a name too long, a memory limit, any Qt platform setting, and
// samples whose figures overflow.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/ResultsXml.h"
#include "support/Sanitizers.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/WriteTargets.h"

namespace loadprobe::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// A program that waits on a FIFO fails the test instead of hanging it.
constexpr std::chrono::seconds kPatience{30};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LoadscopeFaults : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
#ifndef LOADSCOPE_CLI
        GTEST_SKIP() << "loadscope-cli is not built here";
#endif
        std::ofstream("good.xml", std::ios::binary) << loadscope::testing::smallResultsFile();
    }

    static ProgramRun cli(std::vector<std::string> args, const std::string& outPath = {},
                          const ProgramEnvironment& environment = {}) {
#ifdef LOADSCOPE_CLI
        return runProgram(LOADSCOPE_CLI, std::move(args), environment, {outPath, kPatience});
#else
        return {};
#endif
    }

    // loadscope-cli started through another program (setpriv, prlimit) with its arguments.
    static ProgramRun cliThrough(const std::string& program, std::vector<std::string> options,
                                 const std::vector<std::string>& args) {
#ifdef LOADSCOPE_CLI
        options.push_back(LOADSCOPE_CLI);
        options.insert(options.end(), args.begin(), args.end());
        return runProgram(program, std::move(options), {}, {{}, kPatience});
#else
        return {};
#endif
    }

    // As the ordinary user "nobody": root reads any file whatever its permissions say.
    static ProgramRun cliAsNobody(const std::vector<std::string>& args) {
        return cliThrough("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups"},
                          args);
    }
};

TEST_F(LoadscopeFaults, OnlyARegularFileOfAtMostOneGibibyteIsRead) {
    ASSERT_EQ(::mkfifo("pipe.xml", 0600), 0);
    std::filesystem::create_directory("folder.xml");
    std::ofstream("huge.xml").close();
    // Sparse: one byte over the limit takes no room on the disk.
    std::filesystem::resize_file("huge.xml", (std::uintmax_t{1} << 30) + 1);
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"pipe.xml", "loadscope-cli: pipe.xml: is a FIFO, not a regular file\n"},
        {"folder.xml", "loadscope-cli: folder.xml: is a directory, not a regular file\n"},
        {"/dev/zero", "loadscope-cli: /dev/zero: is a character device, not a regular file\n"},
        {"huge.xml", "loadscope-cli: huge.xml: is larger than 1 GiB (1073741825 bytes)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = cli({c.file});
        ASSERT_FALSE(run.killed) << "loadscope-cli waits on " << c.file;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_THAT(run.out, IsEmpty());
    }
    // The same program reads a regular file.
    const ProgramRun good = cli({"good.xml"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_THAT(good.out, StartsWith("Testing Mode\t"));
}

TEST_F(LoadscopeFaults, AStandardOutputThatTakesNothingFailsEveryCommand) {
    const std::vector<std::vector<std::string>> commands = {
        {"good.xml"}, {"--help"}, {"--version"}};
    // A scratch stand-in for /dev/full: the machine's own is never written to.
    if (const std::string made = makeFullDevice("full-device"); !made.empty()) {
        GTEST_SKIP() << made;
    }
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const ProgramRun run = cli(args, "full-device");
        ASSERT_FALSE(run.killed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "loadscope-cli: cannot write to standard output: No space left on device\n");
    }
}

TEST_F(LoadscopeFaults, APictureOnAFullDiskFailsAndLeavesTheOldOneWhole) {
    // An earlier picture, drawn where there is room...
    const ProgramRun roomy = cli({"good.xml", "--plot", "2", "earlier.png"});
    ASSERT_EQ(roomy.status, 0) << roomy.err;
    const std::string picture = readFile("earlier.png");
    ASSERT_THAT(picture, StartsWith("\x89PNG"));
    // ...now on a disk with no room left.
    const SmallFileSystem disk("disk", SmallFileSystem::Kind::Full, {{"chart.png", picture}});
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string png = (disk.path() / "chart.png").string();

    // Another picture under its name fails and leaves it as it was, with nothing beside it.
    const ProgramRun full = cli({"good.xml", "--plot", "1", png});
    ASSERT_FALSE(full.killed);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "loadscope-cli: cannot write " + png + ": No space left on device\n");
    EXPECT_TRUE(readFile(png) == picture) << "the earlier picture changed";
    EXPECT_THAT(disk.files(), ElementsAre("chart.png"));

    // A new name on the full disk is never taken by a cut-off picture.
    const ProgramRun fresh = cli({"good.xml", "--plot", "1", (disk.path() / "new.png").string()});
    EXPECT_EQ(fresh.status, 1);
    EXPECT_THAT(fresh.err, HasSubstr("No space left on device"));
    EXPECT_THAT(disk.files(), ElementsAre("chart.png"));
}

// The name's reason comes from the system, for a file and for each file compared; the others
// of a comparison still make the table.
TEST_F(LoadscopeFaults, ANameThatCannotBeOpenedSaysWhy) {
    std::filesystem::copy_file("good.xml", "locked.xml");
    ASSERT_EQ(::chmod("locked.xml", 0), 0);
    std::filesystem::create_directory("private");
    std::filesystem::copy_file("good.xml", "private/inside.xml");
    ASSERT_EQ(::chmod("private", 0700), 0);
    const std::string longName = std::string(300, 'n') + ".xml";
    struct Case {
        std::string file;
        bool asNobody;
        std::string reason;
    };
    const Case cases[] = {
        {"locked.xml", true, "cannot be opened: Permission denied"},
        {"private/inside.xml", true, "cannot be opened: Permission denied"},
        {longName, false, "cannot be opened: File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        const auto run = [&c](const std::vector<std::string>& args) {
            return c.asNobody ? cliAsNobody(args) : cli(args);
        };
        const ProgramRun load = run({c.file});
        ASSERT_FALSE(load.killed);
        EXPECT_EQ(load.status, 1);
        EXPECT_EQ(load.err, "loadscope-cli: " + c.file + ": " + c.reason + "\n");
        EXPECT_THAT(load.out, IsEmpty());

        const ProgramRun compared = run({"--compare", c.file, "good.xml"});
        EXPECT_EQ(compared.status, 1);
        EXPECT_EQ(compared.err, "loadscope-cli: " + c.file + ": " + c.reason + "\n");
        EXPECT_THAT(compared.out, HasSubstr("good.xml\t"));
    }
    // The same user reads a file it may read.
    const ProgramRun readable = cliAsNobody({"good.xml"});
    EXPECT_EQ(readable.status, 0) << readable.err;
}

// A file whose tree would not fit under the address space limit is refused before it is read,
// with what it needs and what there is; a smaller one loads under the same limit. Both are
// valid results files padded with a comment.
TEST_F(LoadscopeFaults, AFileThatDoesNotFitTheMemoryLimitIsRefusedWithTheFigures) {
    if (kSanitizedBuild) GTEST_SKIP() << kNoAddressLimitUnderSanitizers;
    const std::string good = readFile("good.xml");
    const auto padded = [&good](const std::string& name, std::size_t padding) {
        const std::size_t root = good.find("<TestResults>");
        std::ofstream(name, std::ios::binary)
            << good.substr(0, root) << "<!--" << std::string(padding, ' ') << "-->"
            << good.substr(root);
    };
    padded("big.xml", std::size_t{32} << 20);
    padded("small.xml", std::size_t{1} << 20);
    const std::vector<std::string> limit = {"--as=" + std::to_string(std::uint64_t{512} << 20)};

    const ProgramRun big = cliThrough("/usr/bin/prlimit", limit, {"big.xml"});
    ASSERT_FALSE(big.killed);
    EXPECT_EQ(big.status, 1);
    std::smatch figures;
    ASSERT_TRUE(std::regex_match(big.err, figures,
                                 std::regex("loadscope-cli: big\\.xml: needs about ([0-9]+) MB of "
                                            "memory, ([0-9]+) MB available\n")))
        << big.err;
    EXPECT_EQ(std::stoi(figures[1]), 32 * 18 + 16);
    EXPECT_LT(std::stoi(figures[2]), 512);
    EXPECT_THAT(big.out, IsEmpty());

    const ProgramRun small = cliThrough("/usr/bin/prlimit", limit, {"small.xml"});
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_THAT(small.out, StartsWith("Testing Mode\t"));

    const ProgramRun compared =
        cliThrough("/usr/bin/prlimit", limit, {"--compare", "big.xml", "small.xml"});
    EXPECT_EQ(compared.status, 1);
    EXPECT_THAT(compared.err, StartsWith("loadscope-cli: big.xml: needs about 592 MB of memory"));
    EXPECT_THAT(compared.out, HasSubstr("small.xml\t"));
}

// The program needs no display: whatever the platform setting, the table is printed and the
// pictures are drawn.
TEST_F(LoadscopeFaults, NoQtPlatformSettingStopsTheTableOrThePictures) {
    const ProgramEnvironment settings[] = {
        {{"QT_QPA_PLATFORM="}, {"DISPLAY", "WAYLAND_DISPLAY"}},
        {{"QT_QPA_PLATFORM=xcb"}, {"DISPLAY", "WAYLAND_DISPLAY"}},
        {{"QT_QPA_PLATFORM=bogus"}, {}},
    };
    for (const ProgramEnvironment& setting : settings) {
        SCOPED_TRACE(setting.set.front());
        std::filesystem::remove("plot.png");
        std::filesystem::remove("scaling.png");
        const ProgramRun plain = cli({"good.xml"}, {}, setting);
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_THAT(plain.out, StartsWith("Testing Mode\t"));
        const ProgramRun plotted = cli({"good.xml", "--plot", "2", "plot.png"}, {}, setting);
        EXPECT_EQ(plotted.status, 0) << plotted.err;
        EXPECT_THAT(plotted.out, StartsWith("Testing Mode\t"));
        EXPECT_THAT(readFile("plot.png"), StartsWith("\x89PNG"));
        // Not under ThreadSanitizer: see kThreadSanitizedBuild.
        if (kThreadSanitizedBuild) continue;
        const ProgramRun scaling =
            cli({"--compare", "good.xml", "--plot-scaling", "scaling.png"}, {}, setting);
        EXPECT_EQ(scaling.status, 0) << scaling.err;
        EXPECT_THAT(scaling.out, HasSubstr("good.xml\t"));
        EXPECT_THAT(readFile("scaling.png"), StartsWith("\x89PNG"));
    }
}

// Samples near the largest double: a set of identical ones has its value and no spread, one
// whose spread is beyond every number fails, named; no figure that is not a number appears.
TEST_F(LoadscopeFaults, FiguresBeyondTheRangeOfNumbersAreNeverPrinted) {
    using loadscope::testing::resultsFile;
    using loadscope::testing::SetText;
    const SetText idle{"Empty CPU test", "Software renderer", "0", "0", {"1.0", "2.0"}};
    std::ofstream("same.xml", std::ios::binary)
        << resultsFile({idle, SetText{.data = std::vector<std::string>(10, "1.797e308")}});
    std::ofstream("apart.xml", std::ios::binary)
        << resultsFile({idle, SetText{.data = {"1.797e308", "-1.797e308", "1.797e308"}}});
    const std::string named =
        "The mean or standard deviation of set 2 (DirectSound 2D, Software renderer) is beyond "
        "the range of numbers\n";

    const ProgramRun same = cli({"same.xml"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_THAT(same.out, HasSubstr("Mean of Distribution\t1.5000\t1.79700E+308\n"));
    EXPECT_THAT(same.out, HasSubstr("Standard Deviation\t0.7071\t0.0000\n"));
    const ProgramRun apart = cli({"apart.xml"});
    EXPECT_EQ(apart.status, 1);
    EXPECT_EQ(apart.err, named);
    EXPECT_THAT(apart.out, IsEmpty());

    const ProgramRun compared = cli({"--compare", "same.xml", "apart.xml"});
    EXPECT_EQ(compared.status, 1);
    EXPECT_EQ(compared.err, "loadscope-cli: apart.xml: " + named);
    EXPECT_THAT(compared.out, HasSubstr("same.xml\t"));
    EXPECT_THAT(compared.out, Not(HasSubstr("apart.xml")));
    for (const char* notANumber : {"inf", "nan", "INF", "NAN"}) {
        EXPECT_THAT(compared.out, Not(HasSubstr(notANumber)));
        EXPECT_THAT(same.out, Not(HasSubstr(notANumber)));
    }
}

}  // namespace
}  // namespace loadprobe::testing
