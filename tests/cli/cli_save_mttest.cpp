// loadprobe-cli on the virtual clock and the fake sound system, with real files: a save or a
// report that fails says why and fails the command, a run holds its folder, the commands that
// measure nothing leave the run log alone, and lost standard output fails every command.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/LinuxPlatform.h"
#include "support/FakeIdleCounter.h"
#include "support/FakeSoundSystem.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

constexpr const char* kLog = "Vestrel3dSoundBench.log";
constexpr const char* kResults = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
constexpr const char* kWaveLine = "Cannot find file vestreltestfile.wav\n";

// Refuses the save with the given number (counted from 1) as a full disk would.
class SaveCountingPlatform : public VirtualPlatform {
public:
    int failingSave = 0;
    int saves = 0;
    int writeFile(const std::string& path, std::string_view bytes) override {
        if (++saves == failingSave) return ENOSPC;
        return VirtualPlatform::writeFile(path, bytes);
    }
};

// Standard output on a full disk: nothing written reaches it.
class FullDiskBuffer : public std::streambuf {
protected:
    int overflow(int) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize) override {
        errno = ENOSPC;
        return 0;
    }
};

class CliSaveTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sound.addDevice("Card One", "one.so");
    }

    int run(std::vector<std::string> args, std::ostream* output = nullptr) {
        out.str({});
        err.str({});
        beeps.clear();
        return cli::runCli(args,
                           {platform,
                            sound,
                            output ? *output : out,
                            err,
                            [this](uint32_t hz, uint32_t ms) {
                                beeps.push_back(std::to_string(hz) + "/" + std::to_string(ms));
                            },
                            false,
                            std::make_unique<FakeIdleCounter>(&platform),
                            {}});
    }

    // Runs with the working directory inside folder.
    int runIn(const std::filesystem::path& folder, std::vector<std::string> args) {
        const auto home = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        const int status = run(std::move(args));
        std::filesystem::current_path(home);
        return status;
    }

    SaveCountingPlatform platform;
    FakeSoundSystem sound;
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> beeps;
};

TEST_F(CliSaveTest, ARunThatCannotSaveSaysWhyInOneLineAndFails) {
    SmallFileSystem disk("disk", SmallFileSystem::Kind::Full);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    EXPECT_EQ(runIn(disk.path(), {"--time", "0", "--modes", "2d"}), 1);
    // One line with the file and the reason, nothing of the window's boxes besides it.
    EXPECT_EQ(err.str(), std::string(kWaveLine) + "loadprobe-cli: Cannot save " + kResults + ": " +
                             std::strerror(ENOSPC) + "\n");
    EXPECT_EQ(out.str(), "");
    for (const auto& name : disk.files()) EXPECT_NE(name, kResults);
    for (const auto& name : disk.files()) EXPECT_EQ(name.find(".tmp"), std::string::npos);
}

// A folder where nothing can be created is said before the run measures anything.
TEST_F(CliSaveTest, AReadOnlyFolderIsRefusedBeforeTheRun) {
    SmallFileSystem disk("disk", SmallFileSystem::Kind::ReadOnly);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const uint64_t before = platform.elapsedMs();
    EXPECT_EQ(runIn(disk.path(), {"--time", "600", "--modes", "2d"}), 1);
    EXPECT_EQ(err.str(), std::string("loadprobe-cli: cannot save results in this folder (") +
                             std::filesystem::absolute(disk.path()).string() +
                             "): " + std::strerror(EROFS) + "\n");
    EXPECT_EQ(out.str(), "");
    // Start-up measured the clock; not one of the modes was measured.
    EXPECT_LT(platform.elapsedMs() - before, 600u * 1000u);
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(disk.files().empty());
}

TEST_F(CliSaveTest, AFolderUnderTheResultsNameFailsTheRun) {
    std::filesystem::create_directory(kResults);
    EXPECT_EQ(run({"--time", "0", "--modes", "2d"}), 1);
    EXPECT_EQ(err.str(), std::string(kWaveLine) + "loadprobe-cli: Cannot save " + kResults + ": " +
                             std::strerror(EISDIR) + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(kResults));
}

TEST_F(CliSaveTest, ABatchFailsWhenAnyPassCannotSave) {
    platform.failingSave = 3;
    EXPECT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 1);
    EXPECT_EQ(err.str(), std::string(kWaveLine) + "loadprobe-cli: Cannot save Batch_" + kResults +
                             ": " + std::strerror(ENOSPC) + "\n");
    // The other four passes saved and said so; the batch still ran to its end.
    size_t saved = 0;
    for (size_t at = out.str().find("\nSaved "); at != std::string::npos;
         at = out.str().find("\nSaved ", at + 1)) {
        ++saved;
    }
    EXPECT_EQ(saved, 4u);
    EXPECT_EQ(beeps, (std::vector<std::string>{"1000/1", "500/5"}));
}

TEST_F(CliSaveTest, AReportThatCannotBeWrittenSaysWhyAndFails) {
    std::filesystem::create_directory("folder.txt");
    struct Case {
        const char* file;
        int error;
    };
    const Case cases[] = {{"no-such-folder/card.txt", ENOENT}, {"folder.txt", EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(run({"--report", c.file}), 1);
        EXPECT_EQ(err.str(), std::string("loadprobe-cli: Cannot save ") + c.file + ": " +
                                 std::strerror(c.error) + "\n");
        EXPECT_TRUE(beeps.empty());  // the closing beep is for a written report
    }

    SmallFileSystem disk("disk", SmallFileSystem::Kind::Full, {{"card.txt", "older report"}});
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    EXPECT_EQ(run({"--report", "disk/card.txt"}), 1);
    EXPECT_EQ(err.str(), std::string("loadprobe-cli: Cannot save disk/card.txt: ") +
                             std::strerror(ENOSPC) + "\n");
    // The earlier report stays whole: a report is replaced only by a complete one.
    EXPECT_EQ(readFile("disk/card.txt"), "older report");
    EXPECT_EQ(disk.files(), std::vector<std::string>{"card.txt"});
}

TEST_F(CliSaveTest, CommandsThatMeasureNothingLeaveThePreviousRunLogAsItWas) {
    const std::string previous = "Enumerating:\r\nTest0 - Empty\r\n Primary SetFormat() Ok\r\n";
    const std::vector<std::vector<std::string>> cases = {{"--list-devices"},
                                                         {"--report", "card.txt"},
                                                         {"--device", "5"},
                                                         {"--modes", "2d,4d"},
                                                         {"--help"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        {
            std::ofstream log(kLog, std::ios::binary);
            log << previous;
        }
        run(args);
        EXPECT_EQ(readFile(kLog), previous);
    }
    // A run starts a new log, with the start-up lines it held back until it knew it would run.
    ASSERT_EQ(run({"--time", "0", "--modes", "2d"}), 0) << err.str();
    const std::string log = readFile(kLog);
    EXPECT_EQ(log.rfind("Enumerating:\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Create Audio thread..Ok\r\n"), std::string::npos);
    EXPECT_NE(log.find("Terminate AudioThread\r\n"), std::string::npos);
}

TEST_F(CliSaveTest, ARunInAFolderAnotherRunHoldsIsRefused) {
    {
        std::ofstream log(kLog, std::ios::binary);
        log << "the other run's lines\r\n";
    }
    {
        platform::LinuxPlatform otherRun;  // its own open file, as another process has
        ASSERT_EQ(otherRun.holdFolder("."), platform::kNoError);

        EXPECT_EQ(run({"--time", "0", "--modes", "2d"}), 2);
        const std::string refusal = err.str();
        // The holder is named by its process: this one.
        EXPECT_EQ(refusal, "loadprobe-cli: another run is using this folder (" +
                               std::filesystem::current_path().string() + ", pid " +
                               std::to_string(::getpid()) +
                               "): wait for it to end or run in another folder\n");
        EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << refusal;
        EXPECT_EQ(readFile(kLog), "the other run's lines\r\n");
        EXPECT_TRUE(beeps.empty());
        EXPECT_EQ(files(), std::vector<std::string>{kLog});

        // Listing the devices touches neither the log nor the results: it may run meanwhile.
        EXPECT_EQ(run({"--list-devices"}), 0);
    }
    EXPECT_EQ(run({"--time", "0", "--modes", "2d"}), 0) << err.str();
    EXPECT_TRUE(fileExists(kResults));
}

TEST_F(CliSaveTest, LostStandardOutputFailsEveryCommand) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"--list-devices"}, {"--time", "0", "--modes", "2d"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        FullDiskBuffer full;
        std::ostream output(&full);
        EXPECT_EQ(run(args, &output), 1);
        const std::string text = err.str();
        const std::string expected =
            std::string("loadprobe-cli: cannot write to standard output: ") +
            std::strerror(ENOSPC) + "\n";
        ASSERT_GE(text.size(), expected.size()) << text;
        EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
    }
    // The run's results file itself was saved.
    EXPECT_TRUE(fileExists(kResults));
}

}  // namespace
}  // namespace loadprobe::testing
