// loadprobe-cli stopped by a signal while it runs on the software renderer: the run ends at its
// next sample, the device and the threads are ended in order, nothing is saved, and the exit
// status tells the shell which signal it was. Standard error is a terminal here, so the
// progress line is the one a user watches.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/LinuxPlatform.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr const char* kLog = "Vestrel3dSoundBench.log";
constexpr const char* kClosingLines = "Terminate AudioThread\r\nDone()\r\n";

// loadprobe-cli in a child process with standard error on a pseudo-terminal (read back raw,
// without the terminal's own line-end translation) and standard output in a file.
class RunningCli {
public:
    explicit RunningCli(std::vector<std::string> args) {
        terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0) return;
        const int side = ::open(::ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (side < 0) return;
        termios mode{};
        ::tcgetattr(side, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(side, TCSANOW, &mode);
        ::fcntl(terminal_, F_SETFL, O_NONBLOCK);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fileno(out_.get()), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, side, STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, terminal_);
        args.insert(args.begin(), LOADPROBE_CLI);
        const std::vector<char*> argv = detail::pointersTo(args);
        if (::posix_spawn(&pid_, LOADPROBE_CLI, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(side);
    }
    ~RunningCli() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) ::close(terminal_);
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    bool started() const { return pid_ > 0; }

    // Waits (reading the terminal meanwhile) until the run log holds the text.
    bool awaitLog(const std::string& text, std::chrono::seconds limit = 60s) {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end;) {
            drain(50);
            if (readFile(kLog).find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Waits until the program catches stop signals, that is, its handlers are in place.
    bool awaitHandlers(std::chrono::seconds limit = 10s) {
        const std::string status = "/proc/" + std::to_string(pid_) + "/status";
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end;) {
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("SigCgt:", 0) != 0) continue;
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                if (caught & (1ull << (SIGTERM - 1))) return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void signal(int number) { ::kill(pid_, number); }

    // Waits for the end; returns the wait status.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) drain(20);
        pid_ = -1;
        drain(0);
        return status;
    }

    const std::string& err() const { return err_; }
    std::string out() const { return detail::readAll(out_.get()); }

private:
    void drain(int waitMs) {
        pollfd ready{terminal_, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) <= 0) return;
        char block[4096];
        for (ssize_t n; (n = ::read(terminal_, block, sizeof block)) > 0;) err_.append(block, n);
    }

    detail::File out_{std::tmpfile(), &std::fclose};
    int terminal_ = -1;
    pid_t pid_ = -1;
    std::string err_;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CliStopSignal : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const ProgramRun list = runProgram(LOADPROBE_CLI, {"--list-devices"});
        ASSERT_EQ(list.status, 0) << list.err;
        for (const auto& line : linesOf(list.out)) {
            if (line.find("\tSoftware renderer (no output)") != std::string::npos) {
                renderer = line.substr(0, line.find('\t'));
            }
        }
        ASSERT_FALSE(renderer.empty()) << list.out;
    }

    void expectNothingSaved() {
        for (const auto& name : files()) EXPECT_EQ(name.find(".xml"), std::string::npos) << name;
    }

    std::string renderer;
};

TEST_F(CliStopSignal, EachStopSignalEndsTheRunTidilyWithItsStatus) {
    struct Case {
        int signal;
        const char* name;
        int status;
        int seconds;
        const char* logBeforeSignal;  // the signal comes a second after this reached the log
        const char* lastMode;         // of the log's test lines
    };
    const Case cases[] = {
        {SIGINT, "SIGINT", 130, 30, "Suspend thread", "Test0 - Empty"},
        {SIGTERM, "SIGTERM", 143, 3, "Allocating fixed buffers count: 4", "Test1"},  // 2D
        {SIGHUP, "SIGHUP", 129, 30, "Suspend thread", "Test0 - Empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(kLog);
        RunningCli cli(
            {"--device", renderer, "--time", std::to_string(c.seconds), "--buffers", "4"});
        ASSERT_TRUE(cli.started());
        ASSERT_TRUE(cli.awaitLog(c.logBeforeSignal)) << cli.err();
        std::this_thread::sleep_for(1s);
        cli.signal(c.signal);
        const int status = cli.wait();

        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(cli.out(), "");
        // The progress line, redrawn in place, is ended before the reason is given.
        EXPECT_THAT(cli.err(), HasSubstr(std::string("\x1b[K\nloadprobe-cli: run stopped by ") +
                                         c.name + "; the unfinished run is not saved\n"));
        EXPECT_THAT(cli.err(), EndsWith("not saved\n"));
        expectNothingSaved();

        const std::string log = readFile(kLog);
        EXPECT_THAT(log, EndsWith(kClosingLines));
        EXPECT_THAT(log, HasSubstr(std::string(c.lastMode) + "\r\n"));
        for (const char* later : {"Test2", "Restore DirectDraw"}) {
            EXPECT_THAT(log, Not(HasSubstr(later)));
        }
    }
}

TEST_F(CliStopSignal, ASecondSignalEndsTheProgramAtOnce) {
    RunningCli cli({"--device", renderer, "--time", "30", "--buffers", "4"});
    ASSERT_TRUE(cli.started());
    // The idle baseline's warm-up has just begun: the run cannot see the first signal for the
    // next two seconds, so the second one meets only the default action.
    ASSERT_TRUE(cli.awaitLog("Suspend thread")) << cli.err();
    cli.signal(SIGINT);
    std::this_thread::sleep_for(100ms);
    cli.signal(SIGTERM);
    const int status = cli.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_THAT(readFile(kLog), Not(HasSubstr("Terminate AudioThread")));
    expectNothingSaved();
}

TEST_F(CliStopSignal, AStopDuringStartUpEndsWithoutARun) {
    RunningCli cli({"--device", renderer, "--time", "30", "--buffers", "4"});
    ASSERT_TRUE(cli.started());
    // Sent as soon as it is caught: the devices are being enumerated.
    ASSERT_TRUE(cli.awaitHandlers());
    cli.signal(SIGTERM);
    const int status = cli.wait();

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 143);
    EXPECT_THAT(cli.err(), HasSubstr("loadprobe-cli: stopped by SIGTERM during start-up\n"));
    EXPECT_EQ(cli.out(), "");
    EXPECT_THAT(readFile(kLog), Not(HasSubstr("Test0")));
    expectNothingSaved();
}

// The run samples after each sleep: a signal that is caught (and so wakes a sleeping thread)
// must not shorten the interval between two samples.
TEST(SampleInterval, ACaughtSignalDoesNotCutTheSleepShort) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    const pthread_t sleeper = ::pthread_self();
    std::thread poke([sleeper] {
        std::this_thread::sleep_for(100ms);
        ::pthread_kill(sleeper, SIGUSR1);
    });
    platform::LinuxPlatform platform;
    const auto start = std::chrono::steady_clock::now();
    platform.sleep(500);
    const auto slept = std::chrono::steady_clock::now() - start;
    poke.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(slept, 500ms);
}

}  // namespace
}  // namespace loadprobe::testing
