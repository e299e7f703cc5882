#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/SessionIdleCounter.h"
#include "platform/LinuxPlatform.h"
#include "support/TempDir.h"

namespace loadprobe::engine {
namespace {

constexpr const char* kNoSessionGroups =
    "the kernel does not group sessions here (kernel.sched_autogroup_enabled is not 1)";
using namespace std::chrono_literals;

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

// Whether the process is gone for good: no such process, or one that has died and waits only
// for its parent to collect it.
bool gone(int pid) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    const auto nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && stat.size() > nameEnd + 2 && stat[nameEnd + 2] == 'Z';
}

// Every process of the helper while it counts: the helper, then its counting processes.
std::vector<int> helperProcesses(const SessionIdleCounter& counter) {
    std::vector<int> pids{counter.helperPid()};
    const std::vector<int> counters = counter.counterPids();
    pids.insert(pids.end(), counters.begin(), counters.end());
    return pids;
}

class SessionIdleCounterTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (!sessionsGrouped()) GTEST_SKIP() << kNoSessionGroups;
    }

    platform::LinuxPlatform platform;
};

// The helper counts in a session of its own at the lowest session weight, one counting process
// per allowed processor at idle priority, and the meter reads their processor time.
TEST_F(SessionIdleCounterTest, CountsInASessionOfItsOwnAtTheLowestWeight) {
    SessionIdleCounter counter(platform);
    ASSERT_TRUE(counter.startCounting());
    EXPECT_EQ(counter.placement(), IdlePlacement::OwnSession);
    EXPECT_EQ(counter.idleMeasure(), IdleMeasure::ProcessorTime);
    const int helper = counter.helperPid();
    ASSERT_GT(helper, 0);
    EXPECT_EQ(::getsid(helper), helper);
    EXPECT_NE(::getsid(helper), ::getsid(0));
    EXPECT_NE(readText("/proc/" + std::to_string(helper) + "/autogroup").find(" nice 19"),
              std::string::npos);

    const std::vector<int> counters = counter.counterPids();
    EXPECT_EQ(counters.size(), platform.threadAffinity().size());
    EXPECT_EQ(counter.counterThreads(), counters.size());
    for (const int pid : counters) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(::getsid(pid), helper);
        EXPECT_EQ(::sched_getscheduler(pid), SCHED_IDLE);
        cpu_set_t pinned;
        ASSERT_EQ(::sched_getaffinity(pid, sizeof pinned, &pinned), 0);
        EXPECT_EQ(CPU_COUNT(&pinned), 1);
    }

    // Even on a busy machine the lowest weight gets some time, and the counts come through the
    // shared memory; the processor time only grows.
    uint64_t first = 0;
    ASSERT_TRUE(counter.idleTime(first));
    uint64_t counted = 0;
    while (counted == 0) {
        std::this_thread::sleep_for(10ms);
        counted = counter.takeCount();
    }
    uint64_t later = 0;
    while (later <= first) ASSERT_TRUE(counter.idleTime(later));
    counter.stopCounting();
    uint64_t afterStop = 0;
    EXPECT_FALSE(counter.idleTime(afterStop));
    EXPECT_EQ(counter.placement(), IdlePlacement::OwnSession);
}

// Stopping ends and collects every process of the helper, and so does the counter's end;
// counting starts again afterwards with a new helper.
TEST_F(SessionIdleCounterTest, StoppingLeavesNoProcessBehind) {
    std::vector<int> firstRun;
    {
        SessionIdleCounter counter(platform);
        ASSERT_TRUE(counter.startCounting());
        EXPECT_FALSE(counter.startCounting());  // already counting
        firstRun = helperProcesses(counter);
        counter.stopCounting();
        EXPECT_EQ(counter.helperPid(), 0);
        EXPECT_TRUE(counter.counterPids().empty());
        for (const int pid : firstRun) EXPECT_TRUE(gone(pid)) << pid;

        ASSERT_TRUE(counter.startCounting());
        firstRun = helperProcesses(counter);
    }
    for (const int pid : firstRun) EXPECT_TRUE(gone(pid)) << pid;
}

// The benchmark killed outright (SIGKILL: nothing of it runs any more) takes the helper and its
// counting processes with it. This test adopts the orphans (a child subreaper) so that it can
// wait for each one's end.
TEST_F(SessionIdleCounterTest, TheHelperDiesWhenTheBenchmarkIsKilled) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::array<int, 2> report{};
    ASSERT_EQ(::pipe(report.data()), 0);
    const pid_t benchmark = ::fork();
    ASSERT_GE(benchmark, 0);
    if (benchmark == 0) {
        ::close(report[0]);
        platform::LinuxPlatform childPlatform;
        SessionIdleCounter counter(childPlatform);
        if (!counter.startCounting()) ::_exit(1);
        const std::vector<int> pids = helperProcesses(counter);
        const int count = static_cast<int>(pids.size());
        if (::write(report[1], &count, sizeof count) != sizeof count) ::_exit(1);
        for (const int pid : pids) {
            if (::write(report[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
        }
        for (;;) ::pause();
    }
    ::close(report[1]);
    int count = 0;
    ASSERT_EQ(::read(report[0], &count, sizeof count), static_cast<ssize_t>(sizeof count));
    std::vector<int> pids(static_cast<size_t>(count));
    for (int& pid : pids) ASSERT_EQ(::read(report[0], &pid, sizeof pid), sizeof pid);
    ::close(report[0]);
    for (const int pid : pids) ASSERT_FALSE(gone(pid)) << pid;

    ASSERT_EQ(::kill(benchmark, SIGKILL), 0);
    ASSERT_EQ(::waitpid(benchmark, nullptr, 0), benchmark);
    // Each orphan comes to this process, the counting processes once the helper has died;
    // waiting returns once it has died.
    for (const int pid : pids) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid) << pid;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    for (const int pid : pids) EXPECT_TRUE(gone(pid)) << pid;
}

// Where the kernel does not group sessions (the switch reads anything but 1, or is missing), the
// counters run on threads of this process, as they always did, and say so.
class SessionIdleCounterFallback : public testing::TempDirTest {};

TEST_F(SessionIdleCounterFallback, CountsInThisProcessWhereSessionsAreNotGrouped) {
    struct Case {
        const char* name;
        const char* contents;  // nullptr: no such file
    };
    const Case cases[] = {{"off", "0\n"}, {"missing", nullptr}, {"unreadable number", "on\n"}};
    platform::LinuxPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("switch-") + c.name;
        if (c.contents != nullptr) std::ofstream(path) << c.contents;
        SessionIdleCounter counter(platform, path);
        ASSERT_TRUE(counter.startCounting());
        EXPECT_EQ(counter.placement(), IdlePlacement::NoSessionGroups);
        EXPECT_EQ(counter.helperPid(), 0);
        EXPECT_TRUE(counter.counterPids().empty());
        EXPECT_EQ(counter.counterThreads(), platform.threadAffinity().size());
        EXPECT_EQ(counter.idleMeasure(), IdleMeasure::ProcessorTime);
        uint64_t ns = 0;
        EXPECT_TRUE(counter.idleTime(ns));
        counter.stopCounting();
        EXPECT_EQ(counter.counterThreads(), 0u);
    }
}

}  // namespace
}  // namespace loadprobe::engine
