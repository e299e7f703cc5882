// Finding the sound server's processes and reading their processor time, on a stand-in /proc
// folder and a socket the test listens at itself.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ProcessTimes.h"
#include "platform/ServerProcesses.h"
#include "support/FakeProc.h"

namespace loadprobe::platform {
namespace {

using testing::FakeProc;

// This is a user id other than 0, the user that every search here is made for, so processes owned
// by it must be left out.
constexpr uid_t kOtherUser = 4242;

// Nanoseconds per clock tick: at 100 ticks per second, this is 10,000,000.
uint64_t tickNs() {
    return 1000000000ull / static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
}

// The numbers after the name put user time at 250 and system time at 75, which gives 325 ticks.
// The name cases show that parsing resumes after the last ')', whatever the name holds.
TEST(StatTicks, AddsUserAndSystemTimeWhateverTheNameHolds) {
    const std::string numbers =
        " S 1 100 100 0 -1 4194560 2000 0 3 0 250 75 0 0 20 0 5 0 12345 100000000\n";
    struct Case {
        std::string stat;
        std::optional<uint64_t> ticks;
    };
    const std::vector<Case> cases = {
        {"812 (pipewire)" + numbers, 325},
        {"812 (a) b (c) 1 2)" + numbers, 325},
        {"812 ()" + numbers, 325},
        {"812 (with spaces  )" + numbers, 325},
        {"812 (pipewire) S 1 100 100 0 -1 4194560 2000 0 3 0 18446744073709551 0\n",
         18446744073709551ull},
        // Too few fields, no parentheses, a time that is no number.
        {"812 (pipewire) S 1 100 100 0 -1 4194560 2000 0 3 0 250", std::nullopt},
        {"812 pipewire S 1 100 100 0 -1 4194560 2000 0 3 0 250 75 0", std::nullopt},
        {"812 (pipewire) S 1 100 100 0 -1 4194560 2000 0 3 0 -250 75 0", std::nullopt},
        {"812 (pipewire) S 1 100 100 0 -1 4194560 2000 0 3 0 25x 75 0", std::nullopt},
        {"", std::nullopt},
        {") 812 (", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stat);
        EXPECT_EQ(statTicks(c.stat), c.ticks);
    }
}

// The fake stat files give 300 + 100 + 20 + 5 = 425 ticks, and the result is reported in
// nanoseconds.
TEST(ProcessTimes, SumsTheProcessesAndSaysWhichCouldNotBeRead) {
    FakeProc proc;
    proc.add(10, "pipewire", 0, 300, 100);
    proc.add(11, "wireplumber", 0, 20, 5);
    const ProcessTimes both = readProcessTimes(proc.root(), {10, 11});
    EXPECT_EQ(both.ns, 425 * tickNs());
    EXPECT_EQ(both.why, "");

    // One missing process voids the whole sum instead of giving a partial one.
    const ProcessTimes gone = readProcessTimes(proc.root(), {10, 12});
    EXPECT_EQ(gone.ns, std::nullopt);
    EXPECT_EQ(gone.why, "process 12 is gone");

    // A stat line without a parenthesised name is rejected, and the message names the file that
    // was read.
    proc.setStat(11, "11 wireplumber");
    const ProcessTimes malformed = readProcessTimes(proc.root(), {10, 11});
    EXPECT_EQ(malformed.ns, std::nullopt);
    EXPECT_EQ(malformed.why,
              "process 11: " + proc.root() + "/11/stat is not what the kernel writes");

    // An empty list of processes sums to zero, not to an absent value.
    EXPECT_EQ(readProcessTimes(proc.root(), {}).ns, 0u);
}

TEST(ProcessTimes, ThisProcessCountsEveryThreadsTime) {
    const uint64_t before = ownProcessTimeNs();
    // volatile keeps the spinning loop from being optimised away, so it really uses processor
    // time.
    volatile uint64_t sink = 0;
    while (ownProcessTimeNs() == before) sink = sink + 1;
    EXPECT_GT(ownProcessTimeNs(), before);
    // The same figure the kernel keeps for the process in /proc, to a tick or two.
    const ProcessTimes proc = readProcessTimes("/proc", {::getpid()});
    ASSERT_TRUE(proc.ns.has_value()) << proc.why;
    EXPECT_NEAR(static_cast<double>(*proc.ns), static_cast<double>(ownProcessTimeNs()),
                3.0 * static_cast<double>(tickNs()));
}

// A child that spins until it has used some processor time, then waits to be killed.
class SpinningChild {
public:
    // After fork, the child spins until it has used 30,000,000 ns of its own processor time, then
    // pauses until it is killed. _exit keeps the child from running the parent's exit handlers and
    // test teardown.
    SpinningChild() : pid_(::fork()) {
        if (pid_ == 0) {
            const uint64_t start = ownProcessTimeNs();
            volatile uint64_t sink = 0;
            while (ownProcessTimeNs() - start < 30000000) sink = sink + 1;
            ::pause();
            ::_exit(0);
        }
    }
    // Killing and then reaping the child means no zombie outlives the test.
    ~SpinningChild() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    SpinningChild(const SpinningChild&) = delete;
    SpinningChild& operator=(const SpinningChild&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

TEST(ProcessTimes, TheClocksReadWhatProcShowsToTheNanosecond) {
    const SpinningChild child;
    ASSERT_GT(child.pid(), 0);
    std::optional<uint64_t> clocks;
    // This polls for up to 2000 rounds of about 1 ms each, until the child's clock reaches 30 ms.
    for (int i = 0; i < 2000 && clocks.value_or(0) < 30000000; ++i) {
        clocks = readProcessClocks("/proc", {child.pid()}).ns;
        ::usleep(1000);
    }
    ASSERT_GE(clocks.value_or(0), 30000000u) << "the child never used its 30 ms";
    const ProcessTimes stat = readProcessTimes("/proc", {child.pid()});
    ASSERT_TRUE(stat.ns.has_value()) << stat.why;
    EXPECT_NEAR(static_cast<double>(*clocks), static_cast<double>(*stat.ns),
                2.0 * static_cast<double>(tickNs()));
    // Finer than a tick, which every figure of /proc's is a multiple of.
    EXPECT_NE(*clocks % tickNs(), 0u) << *clocks;
    // Adding this process's own time can only raise the sum.
    const ProcessTimes both = readProcessClocks("/proc", {child.pid(), ::getpid()});
    ASSERT_TRUE(both.ns.has_value()) << both.why;
    EXPECT_GE(*both.ns, *clocks);

    // A process that is gone is said to be, whichever way it is read.
    const pid_t gone = [] {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }();
    // The gone process comes second in the list, yet the whole sum is still voided and the reason
    // names it.
    const ProcessTimes lost = readProcessClocks("/proc", {::getpid(), gone});
    EXPECT_EQ(lost.ns, std::nullopt);
    EXPECT_EQ(lost.why, "process " + std::to_string(gone) + " is gone");
}

// Every unix: entry of PULSE_SERVER is taken in order, whether split by spaces or tabs, and other
// schemes are skipped. Only when no unix: path is left (an empty "unix:" counts as none) is the
// runtime folder's pulse/native used. With neither, the list is empty.
TEST(PulseSocketPaths, PulseServersUnixPathsFirstElseTheRuntimeFolders) {
    struct Case {
        std::string pulseServer;
        std::string runtimeDir;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"", "/run/user/1000", {"/run/user/1000/pulse/native"}},
        {"unix:/tmp/pa/native", "/run/user/1000", {"/tmp/pa/native"}},
        {"unix:/tmp/pa/native", "", {"/tmp/pa/native"}},
        {"unix:/r/pulse/native unix:/var/run/pulse/native",
         "/x",
         {"/r/pulse/native", "/var/run/pulse/native"}},
        {"tcp:localhost:4713  unix:/a\tunix:/b", "", {"/a", "/b"}},
        {"tcp:localhost:4713", "/run/user/1000", {"/run/user/1000/pulse/native"}},
        {"unix:", "/run/user/1000", {"/run/user/1000/pulse/native"}},
        {"", "", {}},
        {"tcp:localhost", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pulseServer + " | " + c.runtimeDir);
        // A ServerSearch holds the proc root, the PULSE_SERVER text, the runtime folder and the
        // user id.
        EXPECT_EQ(pulseSocketPaths({"/proc", c.pulseServer, c.runtimeDir, 0}), c.paths);
    }
}

// A listening socket in a scratch folder: the kernel names this test's process as its peer.
class ListeningSocket {
public:
    // address is zero-initialised, and strncpy copies at most one byte less than sun_path holds,
    // so the path always ends in a zero byte. ADD_FAILURE records the failure but lets the test go
    // on.
    explicit ListeningSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 4) != 0) {
            ADD_FAILURE() << "cannot listen at " << path << ": " << std::strerror(errno);
        }
    }
    ~ListeningSocket() { ::close(fd_); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

private:
    int fd_;
};

class ServerSearchTest : public ::testing::Test {
protected:
    ServerSearch search(const std::string& pulseServer = {}) const {
        return {proc.root(), pulseServer, runtime.string(), 0};
    }
    std::string socketPath() const { return (runtime / "pulse" / "native").string(); }

    FakeProc proc;
    // runtime is declared after proc, so proc is already built when its root is read here.
    std::filesystem::path runtime = std::filesystem::path(proc.root()) / "run";
    // The socket's peer is this real process, so the fake /proc entries that stand for the server
    // use this pid.
    const pid_t self = ::getpid();
};

TEST_F(ServerSearchTest, APulseAudioServerIsTheProcessAtTheSocket) {
    // With PULSE_SERVER empty, the default path runtime/pulse/native is the one searched.
    std::filesystem::create_directories(runtime / "pulse");
    const ListeningSocket socket(socketPath());
    proc.add(self, "pulseaudio", 0, 1, 1);
    proc.add(self + 1, "pipewire", 0, 1, 1);  // not PipeWire's front: not counted
    proc.add(self + 2, "jackd", 0, 1, 1);     // a socket answered: JACK is not looked for
    // A pulseaudio peer is counted on its own.
    const ServerProcesses found = findServerProcesses(search());
    EXPECT_EQ(found.pids, std::vector<pid_t>{self});
    EXPECT_EQ(found.server, std::to_string(self) + " (pulseaudio)");
    EXPECT_EQ(found.why, "");
}

TEST_F(ServerSearchTest, PipeWiresFrontBringsPipeWireAndItsSessionManagerOfTheSameUser) {
    const std::string path = (std::filesystem::path(proc.root()) / "elsewhere").string();
    const ListeningSocket socket(path);
    // A peer named pipewire-pulse brings in the processes named exactly pipewire or wireplumber
    // that belong to the same user. A process whose XDG_RUNTIME_DIR differs is excluded, even when
    // it is only longer (/run/one/x), while one with no such variable is kept. The result comes
    // back sorted by pid.
    proc.add(self, "pipewire-pulse", 0, 1, 1);
    proc.add(self + 3, "pipewire", 0, 1, 1);
    proc.add(self + 1, "wireplumber", 0, 1, 1);
    proc.add(self + 2, "pipewire", kOtherUser, 1, 1);
    proc.add(self + 4, "pipewire-media", 0, 1, 1);
    // Another instance of the same user's, for another runtime folder; and one whose
    // environment says nothing of it.
    proc.setEnvironment(self, {"HOME=/h", "XDG_RUNTIME_DIR=/run/one"});
    proc.setEnvironment(self + 3, {"XDG_RUNTIME_DIR=/run/one", "LANG=C"});
    proc.add(self + 5, "pipewire", 0, 1, 1);
    proc.setEnvironment(self + 5, {"XDG_RUNTIME_DIR=/run/two"});
    proc.add(self + 6, "wireplumber", 0, 1, 1);
    proc.setEnvironment(self + 6, {"XDG_RUNTIME_DIR=/run/one/x"});
    // The first server of the list does not answer; the second does.
    const ServerProcesses found =
        findServerProcesses(search("unix:" + proc.root() + "/nobody unix:" + path));
    EXPECT_EQ(found.pids, (std::vector<pid_t>{self, self + 1, self + 3}));
    EXPECT_EQ(found.server, std::to_string(self) + " (pipewire-pulse), " +
                                std::to_string(self + 1) + " (wireplumber), " +
                                std::to_string(self + 3) + " (pipewire)");
}

// Only exact names of this user's live processes count: jackd-helper, the other user's jackd and
// the zombie are all left out.
TEST_F(ServerSearchTest, WithoutAnAnswerAJackServerOfTheSameUserIsFoundByName) {
    proc.add(30, "jackd", 0, 1, 1);
    proc.add(31, "jackdbus", 0, 1, 1);
    proc.add(32, "jackd", kOtherUser, 1, 1);
    proc.add(33, "jackd-helper", 0, 1, 1);
    // Ended, waiting for its parent.
    proc.add(34, "jackd", 0, 1, 1);
    // State Z marks a process that has ended but not yet been reaped.
    proc.setStat(34, "34 (jackd) Z 1 34 34 0 -1 4228108 0 0 0 0 1 1 0 0 20 0 1 0 5 0 0\n");
    const ServerProcesses found = findServerProcesses(search());
    EXPECT_EQ(found.pids, (std::vector<pid_t>{30, 31}));
    EXPECT_EQ(found.server, "30 (jackd), 31 (jackdbus)");
}

TEST_F(ServerSearchTest, NoServerSaysWhy) {
    proc.add(32, "jackd", kOtherUser, 1, 1);
    const ServerProcesses none = findServerProcesses(search());
    EXPECT_TRUE(none.pids.empty());
    // The reason joins the socket failure, with its strerror text, and the JACK failure with ", ".
    EXPECT_EQ(none.why, "no sound server answered at " + socketPath() +
                            ": No such file or directory, no jackd or jackdbus process of this "
                            "user runs");

    // With both PULSE_SERVER and the runtime folder empty, no socket path exists to try.
    const ServerProcesses unnamed = findServerProcesses({proc.root(), "", "", 0});
    EXPECT_EQ(unnamed.why,
              "no sound server socket is named (PULSE_SERVER names no unix: path and "
              "XDG_RUNTIME_DIR is not set), no jackd or jackdbus process of this user runs");

    // When the proc root is missing, the JACK half of the reason becomes the listing error.
    const ServerProcesses unlisted =
        findServerProcesses({proc.root() + "/missing", "", runtime.string(), 0});
    EXPECT_EQ(unlisted.why, "no sound server answered at " + socketPath() +
                                ": No such file or directory, cannot list the processes in " +
                                proc.root() + "/missing: No such file or directory");
}

}  // namespace
}  // namespace loadprobe::platform
