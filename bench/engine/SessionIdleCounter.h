#pragma once

// The idle counter that yields to every session. The kernel shares the processors between
// sessions first and only then between the tasks of a session, so idle-priority counter
// threads inside the benchmark's own session take a full session's share from a busy program
// of another one. This counter runs its loops in a helper process that starts a session of its
// own at the lowest session weight (nice 19 in /proc/self/autogroup), one single-threaded
// counting process per allowed processor, pinned, at idle priority; the counts live in memory
// shared with this process, and the idle time is the counting processes' processor time.
//
// The helper never outlives this process: every process of it dies with its parent (the
// parent-death signal), and the helper also ends when the pipe this process holds open reads
// end-of-file, which the kernel gives it however this process ends. Where the kernel does not
// group sessions, refuses the helper's session weight or the helper cannot start, the counter
// falls back to counter threads of this process and says so in placement().
//
// The parent-death signal follows the thread that started the helper: counting must start and
// stop on one thread that lives until the counting has stopped (the run does both in one
// scope).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/IdleCounter.h"
#include "platform/Platform.h"

namespace loadprobe::engine {

inline constexpr const char* kSessionGroupSwitch = "/proc/sys/kernel/sched_autogroup_enabled";

class SessionIdleCounter final : public IdleCounter {
public:
    // sessionGroupSwitch: the file that tells whether the kernel groups sessions.
    explicit SessionIdleCounter(platform::Platform& platform,
                                std::string sessionGroupSwitch = kSessionGroupSwitch);
    ~SessionIdleCounter() override;
    SessionIdleCounter(const SessionIdleCounter&) = delete;
    SessionIdleCounter& operator=(const SessionIdleCounter&) = delete;

    // Calibrates in this process, on threads, as the in-process counter does: the loop body
    // is the same wherever it counts.
    uint32_t calibrate(uint32_t maxIterations, uint32_t maxMs) override;
    bool startCounting() override;
    uint64_t takeCount() override;
    void stopCounting() override;
    uint32_t counterThreads() const override;
    bool idleTime(uint64_t& ns) override;
    IdleMeasure idleMeasure() const override { return measure_; }
    IdlePlacement placement() const override { return placement_; }
    bool countsInThisProcess() const override { return helper_ == nullptr; }

    // The helper's process id while it counts, else 0.
    int helperPid() const;
    // The counting processes' ids while the helper counts, else none.
    std::vector<int> counterPids() const;

private:
    class Helper;

    bool startInProcess();

    platform::Platform& platform_;
    const std::string sessionGroupSwitch_;
    std::unique_ptr<IdleCounter> inProcess_;  // calibrates, and counts where no helper can
    std::unique_ptr<Helper> helper_;
    bool inProcessCounting_ = false;
    IdleMeasure measure_ = IdleMeasure::None;
    IdlePlacement placement_ = IdlePlacement::NotReported;
};

// Whether the kernel groups the processes of a session for scheduling: the switch file reads 1.
bool sessionsGrouped(const std::string& sessionGroupSwitch = kSessionGroupSwitch);

}  // namespace loadprobe::engine
