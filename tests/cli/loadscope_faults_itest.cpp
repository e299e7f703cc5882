// loadscope-cli run as a program against what a file system can do to it: a FIFO, a directory
// or a device where a results file is expected, a file far too large to be one, a full disk
// under the picture and a standard output that takes nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/ResultsXml.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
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
        using loadscope::testing::resultsFile;
        using loadscope::testing::sampleTexts;
        using loadscope::testing::SetText;
        std::ofstream("good.xml", std::ios::binary)
            << resultsFile({SetText{"Empty CPU test", "Software renderer", "0", "0",
                                    sampleTexts({1.0, 1.5, 2.0, 1.25, 1.75})},
                            SetText{"DirectSound 2D", "Software renderer", "16", "44100",
                                    sampleTexts({10.0, 12.5, 11.0, 10.5, 11.5, 12.0})}});
    }

    static ProgramRun cli(std::vector<std::string> args, const std::string& outPath = {}) {
#ifdef LOADSCOPE_CLI
        return runProgram(LOADSCOPE_CLI, std::move(args), {}, {outPath, kPatience});
#else
        return {};
#endif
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
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const ProgramRun run = cli(args, "/dev/full");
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

}  // namespace
}  // namespace loadprobe::testing
