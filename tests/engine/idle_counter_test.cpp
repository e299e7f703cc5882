#include <gtest/gtest.h>

#include <cstdint>

#include "engine/IdleCounter.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::engine {
namespace {

// A single processor whose CPUID takes a fixed time on the virtual clock, like the real
// instruction (about 8 us when it traps to a hypervisor). With one allowed processor the
// calibration runs on the calling thread; several processors calibrate on threads of their
// own (idle_counter_mttest).
class TimedCpuidPlatform : public testing::VirtualPlatform {
public:
    TimedCpuidPlatform() { affinity = {0}; }

    uint64_t cpuidNs = 8000;
    uint64_t cpuidCalls = 0;
    std::vector<uint32_t> leaves;

    platform::CpuidRegs cpuid(uint32_t leaf) override {
        ++cpuidCalls;
        if (leaves.size() < 4) leaves.push_back(leaf);
        nowNs += cpuidNs;
        return VirtualPlatform::cpuid(leaf);
    }
};

TEST(IdleCounterCalibration, StopsAtTheIterationLimitOnAFastProcessor) {
    TimedCpuidPlatform platform;
    platform.cpuidNs = 100;  // 5000000 iterations take 500 ms
    const auto counter = makeThreadedIdleCounter(platform);
    EXPECT_EQ(counter->calibrate(5000000, 1000), 5000000u);
    EXPECT_EQ(platform.cpuidCalls, 5000000u);  // one CPUID per iteration
    // On the calling thread, which the caller has already set to its priority.
    EXPECT_TRUE(platform.priorityChanges.empty());
    EXPECT_EQ(platform.leaves, (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(platform.elapsedMs(), 500u);
}

TEST(IdleCounterCalibration, StopsSoonAfterTheDeadlineOnASlowProcessor) {
    TimedCpuidPlatform platform;
    platform.cpuidNs = 8000;          // 5000000 iterations would take 40 s
    platform.tickBase = 0xFFFFFF00u;  // and the tick wraps on the way
    const auto counter = makeThreadedIdleCounter(platform);
    const uint32_t count = counter->calibrate(5000000, 1000);
    // 1000 ms hold 125000 iterations; the deadline is looked at every so many iterations,
    // so the loop may overshoot it by a few milliseconds, never by seconds.
    EXPECT_GE(count, 125000u);
    EXPECT_LE(count, 125000u + 5000u);
    EXPECT_EQ(platform.cpuidCalls, count);
    EXPECT_GE(platform.elapsedMs(), 1000u);
    EXPECT_LT(platform.elapsedMs(), 1040u);
}

TEST(IdleCounterCalibration, RunsAFixedWorkItemWhereThereIsNoCpuid) {
    testing::VirtualPlatform platform;
    platform.affinity = {0};
    platform.cpuidPresent = false;  // cpuid() would throw
    const auto counter = makeThreadedIdleCounter(platform);
    EXPECT_EQ(counter->calibrate(20000, 1000), 20000u);
}

TEST(IdleCounterCalibration, HasNoCounterThreadsBeforeCounting) {
    testing::VirtualPlatform platform;
    const auto counter = makeThreadedIdleCounter(platform);
    EXPECT_EQ(counter->counterThreads(), 0u);
    EXPECT_EQ(counter->takeCount(), 0u);
    counter->stopCounting();  // harmless before any start
}

}  // namespace
}  // namespace loadprobe::engine
