#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/IdleCounter.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::engine {
namespace {

// A platform that the counter threads may call at the same time: it counts every CPUID and
// records, per thread, the processors it pinned itself to and the priority it took.
class SharedPlatform : public testing::VirtualPlatform {
public:
    std::atomic<uint64_t> cpuidCalls{0};

    platform::CpuidRegs cpuid(uint32_t) override {
        cpuidCalls.fetch_add(1, std::memory_order_relaxed);
        return {};
    }
    bool setThreadAffinity(std::span<const int> processors) override {
        const std::lock_guard lock(mutex_);
        pins_[std::this_thread::get_id()].assign(processors.begin(), processors.end());
        return true;
    }
    void setThreadPriority(platform::ThreadPriority prio) override {
        const std::lock_guard lock(mutex_);
        priorities_[std::this_thread::get_id()] = prio;
    }

    std::map<std::thread::id, std::vector<int>> pins() {
        const std::lock_guard lock(mutex_);
        return pins_;
    }
    std::map<std::thread::id, platform::ThreadPriority> priorities() {
        const std::lock_guard lock(mutex_);
        return priorities_;
    }

private:
    std::mutex mutex_;
    std::map<std::thread::id, std::vector<int>> pins_;
    std::map<std::thread::id, platform::ThreadPriority> priorities_;
};

// Takes counts until every counter thread has counted and at least `least` in all.
uint64_t takeUntil(IdleCounter& counter, SharedPlatform& platform, uint64_t least, size_t threads) {
    uint64_t taken = 0;
    while (taken < least || platform.pins().size() < threads) {
        taken += counter.takeCount();
        std::this_thread::yield();
    }
    return taken;
}

TEST(ThreadedIdleCounter, OneIdleThreadPinnedToEachAllowedProcessor) {
    SharedPlatform platform;
    platform.affinity = {0, 2, 3};
    const auto counter = makeThreadedIdleCounter(platform);
    ASSERT_TRUE(counter->startCounting());
    EXPECT_EQ(counter->counterThreads(), 3u);
    takeUntil(*counter, platform, 1, 3);
    counter->stopCounting();

    std::multiset<int> pinned;
    for (const auto& [thread, processors] : platform.pins()) {
        EXPECT_NE(thread, std::this_thread::get_id());
        ASSERT_EQ(processors.size(), 1u);
        pinned.insert(processors.front());
    }
    EXPECT_EQ(pinned, (std::multiset<int>{0, 2, 3}));
    const auto priorities = platform.priorities();
    EXPECT_EQ(priorities.size(), 3u);
    for (const auto& [thread, priority] : priorities) {
        EXPECT_EQ(priority, platform::ThreadPriority::Idle);
    }
    EXPECT_EQ(counter->counterThreads(), 0u);
}

// Every iteration of every counter thread is one CPUID and one increment, so the counts
// taken while the threads run plus what is left after they stop add up to the CPUIDs made:
// no increment lost, none counted twice.
TEST(ThreadedIdleCounter, TakesEveryIncrementExactlyOnce) {
    SharedPlatform platform;
    platform.affinity = {0, 1, 2, 3};
    const auto counter = makeThreadedIdleCounter(platform);
    ASSERT_TRUE(counter->startCounting());
    uint64_t taken = 0;
    for (int round = 0; round < 200; ++round) {
        taken += counter->takeCount();
        std::this_thread::yield();
    }
    taken += takeUntil(*counter, platform, 10000, 4);
    counter->stopCounting();
    taken += counter->takeCount();
    EXPECT_EQ(taken, platform.cpuidCalls.load());
    EXPECT_EQ(counter->takeCount(), 0u);
}

// Processors that share a core or a host must calibrate together, as they will count.
TEST(ThreadedIdleCounter, CalibratesOnEveryAllowedProcessorAtOnce) {
    SharedPlatform platform;
    platform.affinity = {0, 2, 5};
    const auto counter = makeThreadedIdleCounter(platform);
    const uint32_t perProcessor = counter->calibrate(30000, 1000);

    // The first processor to reach the limit ends the calibration for all; the result is
    // the mean of the three.
    EXPECT_LE(perProcessor, 30000u);
    EXPECT_GE(perProcessor, 10000u);  // one reached 30000
    EXPECT_EQ(perProcessor, platform.cpuidCalls.load() / 3);
    std::multiset<int> pinned;
    for (const auto& [thread, processors] : platform.pins()) {
        EXPECT_NE(thread, std::this_thread::get_id());
        ASSERT_EQ(processors.size(), 1u);
        pinned.insert(processors.front());
    }
    EXPECT_EQ(pinned, (std::multiset<int>{0, 2, 5}));
    for (const auto& [thread, priority] : platform.priorities()) {
        EXPECT_EQ(priority, platform::ThreadPriority::TimeCritical);
    }
    EXPECT_EQ(platform.priorities().size(), 3u);
    EXPECT_EQ(counter->counterThreads(), 0u);  // calibration threads are not counters
}

TEST(ThreadedIdleCounter, CountsWithAFixedWorkItemWhereThereIsNoCpuid) {
    SharedPlatform platform;
    platform.cpuidPresent = false;
    platform.affinity = {0, 1};
    const auto counter = makeThreadedIdleCounter(platform);
    ASSERT_TRUE(counter->startCounting());
    EXPECT_GE(takeUntil(*counter, platform, 1000, 2), 1000u);
    counter->stopCounting();
    EXPECT_EQ(platform.cpuidCalls.load(), 0u);
}

TEST(ThreadedIdleCounter, RefusesASecondStartWhileCountingAndRestartsAfterStop) {
    SharedPlatform platform;
    platform.affinity = {1};
    const auto counter = makeThreadedIdleCounter(platform);
    ASSERT_TRUE(counter->startCounting());
    EXPECT_FALSE(counter->startCounting());
    EXPECT_EQ(counter->counterThreads(), 1u);
    counter->stopCounting();
    counter->stopCounting();  // a second stop finds nothing to end
    ASSERT_TRUE(counter->startCounting());
    EXPECT_EQ(counter->counterThreads(), 1u);
    counter->stopCounting();
}

TEST(ThreadedIdleCounter, StartsNothingWithoutAnAllowedProcessor) {
    SharedPlatform platform;
    platform.affinity = {};
    const auto counter = makeThreadedIdleCounter(platform);
    EXPECT_FALSE(counter->startCounting());
    EXPECT_EQ(counter->counterThreads(), 0u);
    EXPECT_EQ(counter->idleMeasure(), IdleMeasure::None);
}

// The threads read the counter's run flag and counts; destruction must wait for them to
// leave their loops (the sanitizers see any access after the counter is gone).
TEST(ThreadedIdleCounter, DestructionWaitsForTheCounterThreads) {
    SharedPlatform platform;
    platform.affinity = {0, 1};
    uint64_t callsAtDestruction = 0;
    {
        const auto counter = makeThreadedIdleCounter(platform);
        ASSERT_TRUE(counter->startCounting());
        takeUntil(*counter, platform, 100, 2);
        // The counter goes out of scope while its threads count.
    }
    callsAtDestruction = platform.cpuidCalls.load();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_EQ(platform.cpuidCalls.load(), callsAtDestruction);
}

// The idle time is the processor time of all counter threads together, read from the clock
// of each thread the counter started.
TEST(ThreadedIdleCounter, IdleTimeIsTheProcessorTimeOfAllCounterThreads) {
    SharedPlatform platform;
    platform.affinity = {0, 1, 2};
    const auto counter = makeThreadedIdleCounter(platform);
    EXPECT_EQ(counter->idleMeasure(), IdleMeasure::None);
    uint64_t ns = 0;
    EXPECT_FALSE(counter->idleTime(ns));  // nothing counts yet

    ASSERT_TRUE(counter->startCounting());
    EXPECT_EQ(counter->idleMeasure(), IdleMeasure::ProcessorTime);
    ASSERT_EQ(platform.threadTimesNs.size(), 3u);  // one clock per counter thread
    platform.threadTimesNs = {100, 20'000, 3'000'000};
    ASSERT_TRUE(counter->idleTime(ns));
    EXPECT_EQ(ns, 3'020'100u);
    platform.threadTimesNs[1] = 520'000;
    ASSERT_TRUE(counter->idleTime(ns));
    EXPECT_EQ(ns, 3'520'100u);

    // One thread that cannot be read makes the whole sum unreadable, not smaller.
    platform.threadClockReads = false;
    EXPECT_FALSE(counter->idleTime(ns));
    platform.threadClockReads = true;

    // A joined thread's clock is not read again; how the counting measured is kept.
    counter->stopCounting();
    EXPECT_FALSE(counter->idleTime(ns));
    EXPECT_EQ(counter->idleMeasure(), IdleMeasure::ProcessorTime);
}

TEST(ThreadedIdleCounter, CountsIterationsWhereThreadProcessorTimeIsUnknown) {
    struct Case {
        const char* name;
        bool clocks;
        bool reads;
    };
    const Case cases[] = {
        {"no thread clocks", false, true},
        {"clocks that cannot be read", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPlatform platform;
        platform.affinity = {0, 1};
        platform.threadClocks = c.clocks;
        platform.threadClockReads = c.reads;
        const auto counter = makeThreadedIdleCounter(platform);
        ASSERT_TRUE(counter->startCounting());
        EXPECT_EQ(counter->idleMeasure(), IdleMeasure::Iterations);
        uint64_t ns = 0;
        EXPECT_FALSE(counter->idleTime(ns));
        EXPECT_GE(takeUntil(*counter, platform, 100, 2), 100u);  // still counting
        counter->stopCounting();
    }
}

}  // namespace
}  // namespace loadprobe::engine
