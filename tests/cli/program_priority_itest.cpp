// The program's start-up on the real machine (the real platform and OpenAL): once it is done,
// the main thread and the motion thread run where their own priority requests put them,
// whichever way the two threads interleaved while the processor clock was measured at
// real-time priority.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/Program.h"
#include "platform/LinuxPlatform.h"
#include "sound/MotionThread.h"
#include "sound/openal/OpenAlSystem.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

// What the kernel says about one thread.
struct Schedule {
    int policy = -1;
    int realTimePriority = -1;
    int nice = 99;
    friend bool operator==(const Schedule&, const Schedule&) = default;
};

std::ostream& operator<<(std::ostream& out, const Schedule& s) {
    const char* policy = s.policy == SCHED_OTHER  ? "SCHED_OTHER"
                         : s.policy == SCHED_FIFO ? "SCHED_FIFO"
                         : s.policy == SCHED_RR   ? "SCHED_RR"
                         : s.policy == SCHED_IDLE ? "SCHED_IDLE"
                                                  : "other policy";
    return out << policy << " " << s.realTimePriority << ", nice " << s.nice;
}

Schedule scheduleOf(pid_t thread) {
    Schedule schedule;
    schedule.policy = sched_getscheduler(thread);
    sched_param param{};
    if (sched_getparam(thread, &param) == 0) schedule.realTimePriority = param.sched_priority;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno == 0) schedule.nice = nice;
    return schedule;
}

// The thread of this process that carries the name, if there is one.
std::optional<pid_t> threadNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) {
            return static_cast<pid_t>(std::stol(task.path().filename().string()));
        }
    }
    return std::nullopt;
}

// The nice value nearest to the wanted one that this system grants a thread of this process
// (a process started under nice, without privilege, cannot even get back to 0); asked on a
// thread of its own that ends at once.
int grantedNice(int wanted) {
    int granted = 0;
    std::thread probe([wanted, &granted] {
        const auto self = static_cast<id_t>(gettid());
        granted = getpriority(PRIO_PROCESS, self);
        for (int nice = wanted; nice <= 0; ++nice) {
            if (setpriority(PRIO_PROCESS, self, nice) == 0) {
                granted = nice;
                return;
            }
        }
    });
    probe.join();
    return granted;
}

class ProgramStartOnThisMachine : public TempDirTest {
protected:
    platform::LinuxPlatform platform;
    RecordingHost host;
    std::unique_ptr<sound::api::SoundSystem> sound = sound::openal::makeOpenAlSoundSystem();
};

// The motion thread asks for Highest while the main thread may be measuring the processor
// clock in the real-time class; it must end up raised but never real-time, and the main thread
// back at normal. Several starts, because the interleaving differs from one to the next.
TEST_F(ProgramStartOnThisMachine, EveryThreadEndsAtItsOwnPriority) {
    constexpr int kStarts = 8;
    const Schedule normal{SCHED_OTHER, 0, grantedNice(0)};
    const Schedule highest{SCHED_OTHER, 0, grantedNice(-10)};
    const pid_t mainThread = gettid();

    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        app::Program program(platform, host, *sound);
        const std::optional<pid_t> motionThread = threadNamed(sound::kMotionThreadName);
        ASSERT_TRUE(motionThread.has_value());

        const struct {
            const char* thread;
            pid_t id;
            Schedule wanted;
        } threads[] = {{"main", mainThread, normal}, {"motion", *motionThread, highest}};
        for (const auto& [thread, id, wanted] : threads) {
            EXPECT_EQ(scheduleOf(id), wanted) << thread << " thread";
        }
    }
}

}  // namespace
}  // namespace loadprobe::testing
