#pragma once

// The counting side of the CPU load meter: the idle loop run once at full priority to
// calibrate it, then on counter threads at idle priority while the meter samples. The
// counter threads run only when nothing else wants their processor, so the processor time
// the kernel gives them is the idle time itself; their iteration count is the measure on a
// system that cannot tell a thread's processor time.

#include <cstdint>
#include <memory>

#include "platform/Platform.h"

namespace loadprobe::engine {

// How the counting measures idle time.
enum class IdleMeasure {
    None,           // no counting has started yet
    ProcessorTime,  // the processor time of the counter threads
    Iterations,     // the iterations of the counter threads, against the calibration
};

// Where the latest counting ran. Counters of this process share the processor with every other
// session only by the kernel's share of sessions, so a busy program of another session takes
// time from them that they would have yielded within their own: only a session of their own
// at the lowest session weight yields to every other one.
enum class IdlePlacement {
    NotReported,      // the counter does not say
    OwnSession,       // a helper process in a session of its own at the lowest session weight
    NoSessionGroups,  // in this process: the kernel does not group sessions
    WeightRefused,    // in this process: the kernel refused the helper's session weight
    HelperFailed,     // in this process: the helper process could not start
};

class IdleCounter {
public:
    virtual ~IdleCounter() = default;

    // Runs the loop body on every allowed processor at once (one pinned thread each at
    // time-critical priority; on the calling thread when only one processor is allowed) until
    // one of them has done maxIterations or maxMs have passed, whichever comes first; returns
    // the iterations done per processor.
    virtual uint32_t calibrate(uint32_t maxIterations, uint32_t maxMs) = 0;
    // Starts the counter threads, one per allowed processor; false when none could start.
    virtual bool startCounting() = 0;
    // The iterations counted by all counter threads since the previous call, reset to 0.
    // Never blocks and allocates nothing.
    virtual uint64_t takeCount() = 0;
    // Ends the counter threads and waits until each has left its loop.
    virtual void stopCounting() = 0;
    // How many counter threads count (the processors the meter compares against).
    virtual uint32_t counterThreads() const = 0;
    // The processor time the kernel has given the counter threads since they started, summed,
    // in nanoseconds; false when it cannot be read. Never blocks and allocates nothing.
    virtual bool idleTime(uint64_t& ns) = 0;
    // How the latest counting measures idle time: ProcessorTime when every counter thread's
    // processor time could be read as it started. Kept after counting ends, so that a front
    // end can say afterwards how a run measured.
    virtual IdleMeasure idleMeasure() const = 0;
    // Where the latest counting ran; kept after counting ends, as idleMeasure() is.
    virtual IdlePlacement placement() const { return IdlePlacement::NotReported; }
    // Whether the counting going on now is done by this process, so that its processor time
    // holds the counters' time (idleTime); false while other processes count.
    virtual bool countsInThisProcess() const { return true; }
};

// The real counter: one thread per allowed processor, each pinned, at idle priority.
std::unique_ptr<IdleCounter> makeThreadedIdleCounter(platform::Platform& platform);

}  // namespace loadprobe::engine
