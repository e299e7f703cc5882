// loadscope-cli run as a program against what a file system can do to it: a FIFO, a directory
// or a device where a results file is expected, a file far too large to be one, a full disk
// under the picture and a standard output that takes nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/ResultsText.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr auto kPatience = std::chrono::seconds(30);

struct TimedRun {
    ProgramRun run;
    bool finished = false;  // false: killed after kPatience
};

// As runProgram, with standard output going to `outPath` when one is given, and the program
// killed when it has not ended after kPatience: a program that waits on a FIFO fails the test
// instead of hanging it.
TimedRun runWithin(const std::string& program, std::vector<std::string> args,
                   const std::string& outPath = {}) {
    detail::File out(std::tmpfile(), &std::fclose);
    detail::File err(std::tmpfile(), &std::fclose);
    if (!out || !err) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outPath.empty()) {
        posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, fileno(err.get()), STDERR_FILENO);
    args.insert(args.begin(), program);
    std::vector<std::string> environment = detail::environmentFor({});
    const std::vector<char*> argv = detail::pointersTo(args);
    const std::vector<char*> envp = detail::pointersTo(environment);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};

    TimedRun timed;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const pid_t done = waitpid(child, &wstatus, WNOHANG);
        if (done == child) {
            timed.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    timed.run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    timed.run.out = detail::readAll(out.get());
    timed.run.err = detail::readAll(err.get());
    return timed;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 64 KiB file system of its own in the working directory, unmounted at the end.
class TinyDisk {
public:
    TinyDisk() : path_(std::filesystem::current_path() / "disk") {
        std::filesystem::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted_) reason_ = std::strerror(errno);
    }
    ~TinyDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Takes every block that is left.
    void fill() const {
        std::ofstream filler(file("filler"), std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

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

    static TimedRun cli(std::vector<std::string> args, const std::string& outPath = {}) {
#ifdef LOADSCOPE_CLI
        return runWithin(LOADSCOPE_CLI, std::move(args), outPath);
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
        const TimedRun timed = cli({c.file});
        ASSERT_TRUE(timed.finished) << "loadscope-cli waits on " << c.file;
        EXPECT_EQ(timed.run.status, 1);
        EXPECT_EQ(timed.run.err, c.message);
        EXPECT_THAT(timed.run.out, IsEmpty());
    }
    // The same program reads a regular file.
    const TimedRun good = cli({"good.xml"});
    EXPECT_EQ(good.run.status, 0) << good.run.err;
    EXPECT_THAT(good.run.out, StartsWith("Testing Mode\t"));
}

TEST_F(LoadscopeFaults, AStandardOutputThatTakesNothingFailsEveryCommand) {
    const std::vector<std::vector<std::string>> commands = {
        {"good.xml"}, {"--help"}, {"--version"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const TimedRun timed = cli(args, "/dev/full");
        ASSERT_TRUE(timed.finished);
        EXPECT_EQ(timed.run.status, 1);
        EXPECT_EQ(timed.run.err,
                  "loadscope-cli: cannot write to standard output: No space left on device\n");
    }
}

TEST_F(LoadscopeFaults, APictureOnAFullDiskFailsAndLeavesTheOldOneWhole) {
    const TinyDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    const std::string png = disk.file("chart.png");

    // With room the picture is written...
    const TimedRun roomy = cli({"good.xml", "--plot", "2", png});
    ASSERT_TRUE(roomy.finished);
    ASSERT_EQ(roomy.run.status, 0) << roomy.run.err;
    const std::string picture = readFile(png);
    ASSERT_THAT(picture, StartsWith("\x89PNG"));

    // ...and with none, another one fails and leaves the first as it was, with nothing beside.
    disk.fill();
    const TimedRun full = cli({"good.xml", "--plot", "1", png});
    ASSERT_TRUE(full.finished);
    EXPECT_EQ(full.run.status, 1);
    EXPECT_EQ(full.run.err, "loadscope-cli: cannot write " + png + ": No space left on device\n");
    EXPECT_TRUE(readFile(png) == picture) << "the earlier picture changed";
    EXPECT_THAT(disk.names(), ElementsAre("chart.png", "filler"));

    // A new name on the full disk is never taken by a cut-off picture.
    const TimedRun fresh = cli({"good.xml", "--plot", "1", disk.file("new.png")});
    EXPECT_EQ(fresh.run.status, 1);
    EXPECT_THAT(fresh.run.err, HasSubstr("No space left on device"));
    EXPECT_THAT(disk.names(), ElementsAre("chart.png", "filler"));
}

}  // namespace
}  // namespace loadprobe::testing
