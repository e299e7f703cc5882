#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/CpuLoadMeter.h"
#include "support/FakeIdleCounter.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::engine {
namespace {

using testing::FakeIdleCounter;
using testing::VirtualPlatform;

constexpr float kIdle = 0.01f;
constexpr float kBusy = 100.0f;
constexpr float kTolerance = 1e-3f;

class CpuLoadMeterTest : public ::testing::Test {
protected:
    VirtualPlatform platform;
    FakeIdleCounter counter{&platform};

    // Starts a meter and reads one sample taken dtMs later with n idle iterations counted.
    float readAfter(CpuLoadMeter& meter, uint32_t dtMs, uint64_t n) {
        counter.counts.push_back(n);
        platform.advanceMs(dtMs);
        float load = -1.0f;
        EXPECT_TRUE(meter.sample(load));
        return load;
    }
};

struct Interval {
    const char* name;
    uint32_t processors;
    uint32_t calibrationCount;
    uint32_t calibrationMs;
    uint32_t dtMs;
    uint64_t idleIterations;
    float load;
};

// 5000000 iterations in 1000 ms calibrate 5000 per ms and processor: a 500 ms interval of an
// idle processor counts 2500000.
const Interval kIntervals[] = {
    {"idle interval", 1, 5000000, 1000, 500, 2500000, kIdle},
    {"no idle iteration", 1, 5000000, 1000, 500, 0, kBusy},
    {"more than expected", 1, 5000000, 1000, 500, 2600000, kIdle},
    {"far more than expected", 1, 5000000, 1000, 500, 1'000'000'000'000, kIdle},
    {"half idle", 1, 5000000, 1000, 500, 1250000, 100.0f - 0.5f * 99.99f},
    {"a quarter idle", 1, 5000000, 1000, 500, 625000, 100.0f - 0.25f * 99.99f},
    {"two processors, summed count of one idle processor", 2, 5000000, 1000, 500, 2500000,
     100.0f - 0.5f * 99.99f},
    {"two processors, both idle", 2, 5000000, 1000, 500, 5000000, kIdle},
    {"four processors, one busy", 4, 5000000, 1000, 500, 7500000, 100.0f - 0.75f * 99.99f},
    // A calibration cut short by its deadline: 120000 iterations in 1000 ms.
    {"calibration at deadline, idle", 1, 120000, 1000, 500, 60000, kIdle},
    {"calibration at deadline, half idle", 1, 120000, 1000, 500, 30000, 100.0f - 0.5f * 99.99f},
    {"slow calibration, half idle", 2, 5000000, 2000, 1000, 2500000, 100.0f - 0.5f * 99.99f},
};

TEST(CpuLoadMeter, LoadComparesIdleIterationsWithCalibratedRate) {
    for (const Interval& c : kIntervals) {
        SCOPED_TRACE(c.name);
        VirtualPlatform machine;
        FakeIdleCounter idle(&machine);
        idle.processors = c.processors;
        idle.calibrationCount = c.calibrationCount;
        idle.calibrationMs = c.calibrationMs;
        idle.counts.push_back(c.idleIterations);
        CpuLoadMeter meter(machine, idle);
        ASSERT_TRUE(meter.start());
        EXPECT_EQ(meter.calibrationCount(), c.calibrationCount);
        EXPECT_EQ(meter.calibrationMs(), c.calibrationMs);

        machine.advanceMs(c.dtMs);
        float load = -1.0f;
        ASSERT_TRUE(meter.sample(load));
        EXPECT_NEAR(load, c.load, kTolerance);
    }
}

TEST_F(CpuLoadMeterTest, EachSampleCoversTheTimeSinceThePreviousOne) {
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    platform.advanceMs(250);  // time before the first sample belongs to it
    EXPECT_NEAR(readAfter(meter, 250, 2500000), kIdle, kTolerance);
    // 1000 ms since the previous sample: 2500000 is half of what an idle processor counts.
    EXPECT_NEAR(readAfter(meter, 1000, 2500000), 100.0f - 0.5f * 99.99f, kTolerance);
    EXPECT_NEAR(readAfter(meter, 500, 0), kBusy, kTolerance);
    EXPECT_EQ(counter.takes, 3u);
}

TEST_F(CpuLoadMeterTest, TickCountWrapBetweenSamplesGivesTheRealInterval) {
    // After the 1000 ms calibration the tick stands 100 ms before the wrap.
    platform.tickBase = 0xFFFFFFFFu - 1099u;
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    ASSERT_GT(platform.tickCount(), 0xFFFFFF00u);
    const float load = readAfter(meter, 500, 1250000);
    ASSERT_LT(platform.tickCount(), 500u);  // wrapped
    EXPECT_NEAR(load, 100.0f - 0.5f * 99.99f, kTolerance);
}

TEST_F(CpuLoadMeterTest, TickCountWrapDuringCalibrationGivesTheRealCalibrationTime) {
    platform.tickBase = 0xFFFFFFFFu - 400u;
    counter.calibrationMs = 1000;
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    EXPECT_EQ(meter.calibrationMs(), 1000u);
    EXPECT_NEAR(readAfter(meter, 500, 1250000), 100.0f - 0.5f * 99.99f, kTolerance);
}

TEST_F(CpuLoadMeterTest, CalibratesWithinTheIterationAndTimeBoundsAtTopPriority) {
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());

    EXPECT_EQ(counter.calibrations, 1u);
    EXPECT_EQ(counter.lastMaxIterations, kCalibrationIterations);
    EXPECT_EQ(counter.lastMaxMs, kCalibrationMaxMs);
    EXPECT_EQ(counter.classDuringCalibration, platform::PriorityClass::RealTime);
    EXPECT_EQ(counter.threadDuringCalibration, platform::ThreadPriority::TimeCritical);
    // The counter threads start at normal priority again, after the calibration.
    EXPECT_EQ(platform.priorityChanges,
              (std::vector<std::string>{"class 0x100", "thread 15", "class 0x20", "thread 0"}));
    EXPECT_EQ(platform.priorityClass, platform::PriorityClass::Normal);
    EXPECT_EQ(platform.priority, platform::ThreadPriority::Normal);
    EXPECT_EQ(counter.starts, 1u);
    EXPECT_TRUE(counter.counting);
    // The processor is given up once before the calibration takes it over.
    ASSERT_FALSE(platform.sleeps.empty());
    EXPECT_EQ(platform.sleeps.front(), 0u);
}

TEST_F(CpuLoadMeterTest, FailedCounterStartLeavesTheMeterUnstarted) {
    counter.startSucceeds = false;
    platform.tickBase = 5000;
    {
        CpuLoadMeter meter(platform, counter);
        EXPECT_FALSE(meter.start());
        EXPECT_EQ(meter.calibrationMs(), 0u);
        // Priorities are back to normal even so.
        EXPECT_EQ(platform.priorityClass, platform::PriorityClass::Normal);
        EXPECT_EQ(platform.priority, platform::ThreadPriority::Normal);

        // No counter counts, so no interval can be shown idle.
        platform.advanceMs(500);
        float load = -1.0f;
        EXPECT_TRUE(meter.sample(load));
        EXPECT_EQ(load, kBusy);
    }
    EXPECT_FALSE(counter.counting);
}

TEST_F(CpuLoadMeterTest, StopEndsTheCounter) {
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    EXPECT_TRUE(meter.stop());
    EXPECT_EQ(counter.stops, 1u);
    EXPECT_FALSE(counter.counting);
}

TEST_F(CpuLoadMeterTest, DestroyingARunningMeterEndsTheCounter) {
    {
        CpuLoadMeter meter(platform, counter);
        ASSERT_TRUE(meter.start());
        ASSERT_TRUE(counter.counting);
    }
    EXPECT_FALSE(counter.counting);
    EXPECT_GE(counter.stops, 1u);
}

TEST(LoadFromCounts, ACalibrationWithinOneTickCountsAsOneMillisecond) {
    // 5000 iterations in "0 ms" expect 5000 per ms: 500 ms expect 2500000.
    EXPECT_NEAR(loadFromCounts(1250000, 500, 5000, 0, 1), 100.0f - 0.5f * 99.99f, kTolerance);
    EXPECT_EQ(loadFromCounts(1250000, 500, 5000, 0, 1), loadFromCounts(1250000, 500, 5000, 1, 1));
}

TEST(LoadFromCounts, NothingExpectedReadsIdleWhenAnythingWasCounted) {
    struct Case {
        const char* name;
        uint64_t n;
        uint32_t dtMs, calibrationCount, processors;
        float load;
    };
    const Case cases[] = {
        {"same tick, counted", 10, 0, 5000000, 2, kIdle},
        {"same tick, nothing counted", 0, 0, 5000000, 2, kBusy},
        {"no counter threads", 0, 500, 5000000, 0, kBusy},
        {"no calibrated iteration, counted", 7, 500, 0, 1, kIdle},
        {"no calibrated iteration, nothing counted", 0, 500, 0, 1, kBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadFromCounts(c.n, c.dtMs, c.calibrationCount, 1000, c.processors), c.load);
    }
}

TEST(LoadFromCounts, StaysFiniteInRangeAndFallsAsIdleIterationsRise) {
    const uint32_t dts[] = {0, 1, 499, 500, 501, 120000, 0xFFFFFFFFu};
    const uint32_t calibrationCounts[] = {0, 1, 120000, 5000000, 0xFFFFFFFFu};
    const uint32_t calibrationMss[] = {0, 1, 1000, 0xFFFFFFFFu};
    const uint32_t processorCounts[] = {0, 1, 2, 256};
    const uint64_t ns[] = {0, 1, 1000, 2500000, 5000000, 1ull << 40, ~0ull};
    for (const uint32_t dt : dts) {
        for (const uint32_t count : calibrationCounts) {
            for (const uint32_t ms : calibrationMss) {
                for (const uint32_t processors : processorCounts) {
                    float previous = kBusy;
                    for (const uint64_t n : ns) {
                        const float load = loadFromCounts(n, dt, count, ms, processors);
                        SCOPED_TRACE(::testing::Message()
                                     << "n " << n << " dt " << dt << " count " << count << " ms "
                                     << ms << " cpus " << processors);
                        ASSERT_TRUE(std::isfinite(load));
                        ASSERT_GE(load, kIdle);
                        ASSERT_LE(load, kBusy);
                        ASSERT_LE(load, previous);
                        previous = load;
                    }
                }
            }
        }
    }
}

constexpr uint64_t kNsPerMs = 1'000'000;

TEST(LoadFromIdleTime, ReadsTheIdleShareOfAllCounterThreads) {
    struct Case {
        const char* name;
        uint64_t idleNs, intervalNs;
        uint32_t threads;
        float load;
    };
    const Case cases[] = {
        {"fully idle", 500 * kNsPerMs, 500 * kNsPerMs, 1, kIdle},
        {"never ran", 0, 500 * kNsPerMs, 1, kBusy},
        {"half idle", 250 * kNsPerMs, 500 * kNsPerMs, 1, 100.0f - 0.5f * 99.99f},
        {"a quarter idle", 125 * kNsPerMs, 500 * kNsPerMs, 1, 100.0f - 0.25f * 99.99f},
        // Read a moment apart, the two clocks may give a little more than the interval.
        {"a little more than the interval", 500 * kNsPerMs + 20000, 500 * kNsPerMs, 1, kIdle},
        {"far more than the interval", ~0ull, 500 * kNsPerMs, 1, kIdle},
        {"two threads, one idle", 500 * kNsPerMs, 500 * kNsPerMs, 2, 100.0f - 0.5f * 99.99f},
        {"two threads, both idle", 1000 * kNsPerMs, 500 * kNsPerMs, 2, kIdle},
        {"four threads, three idle", 1500 * kNsPerMs, 500 * kNsPerMs, 4, 100.0f - 0.75f * 99.99f},
        // The same rule as for counts: a step, never 0/0.
        {"zero-length interval, idle time", 10, 0, 2, kIdle},
        {"zero-length interval, no idle time", 0, 0, 2, kBusy},
        {"no counter threads", 0, 500 * kNsPerMs, 0, kBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(loadFromIdleTime(c.idleNs, c.intervalNs, c.threads), c.load, kTolerance);
    }
}

TEST(LoadFromIdleTime, StaysFiniteInRangeAndFallsAsIdleTimeRises) {
    const uint64_t intervals[] = {0, 1, 500 * kNsPerMs, ~0ull};
    const uint32_t threadCounts[] = {0, 1, 2, 256};
    const uint64_t idles[] = {0, 1, 1000, 250 * kNsPerMs, 500 * kNsPerMs, 1ull << 50, ~0ull};
    for (const uint64_t interval : intervals) {
        for (const uint32_t threads : threadCounts) {
            float previous = kBusy;
            for (const uint64_t idle : idles) {
                SCOPED_TRACE(::testing::Message() << "idle " << idle << " interval " << interval
                                                  << " threads " << threads);
                const float load = loadFromIdleTime(idle, interval, threads);
                ASSERT_TRUE(std::isfinite(load));
                ASSERT_GE(load, kIdle);
                ASSERT_LE(load, kBusy);
                ASSERT_LE(load, previous);
                previous = load;
            }
        }
    }
}

// Two counter threads; the calibration says 5000 iterations per ms and processor, so the
// iteration count of each interval is scripted to disagree with the processor time, as it
// does when the processors change their clock after the calibration.
class ProcessorTimeMeterTest : public ::testing::Test {
protected:
    ProcessorTimeMeterTest() {
        counter.processors = 2;
        counter.readsProcessorTime = true;
        counter.idleTimesNs = {7 * kNsPerMs};  // what the threads had when the meter started
    }

    // One sample dtMs later, with the threads' summed processor time then at idleNs (absent:
    // it cannot be read) and n iterations counted.
    float sampleAfter(CpuLoadMeter& meter, uint32_t dtMs, std::optional<uint64_t> idleNs,
                      uint64_t n) {
        counter.counts.push_back(n);
        counter.idleTimesNs.clear();
        if (idleNs) counter.idleTimesNs.push_back(*idleNs);
        platform.advanceMs(dtMs);
        float load = -1.0f;
        EXPECT_TRUE(meter.sample(load));
        return load;
    }

    VirtualPlatform platform;
    FakeIdleCounter counter{&platform};
};

TEST_F(ProcessorTimeMeterTest, ReadsTheProcessorTimeTheCounterThreadsGot) {
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    EXPECT_EQ(meter.measure(), IdleMeasure::ProcessorTime);
    EXPECT_EQ(meter.calibrationCount(), kCalibrationIterations);  // calibrated all the same

    // 500 ms on two threads: 1000 ms of processor time is all idle. The iterations (a
    // processor slowed down since the calibration) would have read a quarter busy.
    EXPECT_NEAR(sampleAfter(meter, 500, 1007 * kNsPerMs, 3750000), kIdle, kTolerance);
    EXPECT_NEAR(meter.readings().iterations, 100.0f - 0.75f * 99.99f, kTolerance);
    ASSERT_TRUE(meter.readings().processorTime.has_value());
    EXPECT_NEAR(*meter.readings().processorTime, kIdle, kTolerance);

    // 250 ms of 1000: a quarter idle, whatever was counted.
    EXPECT_NEAR(sampleAfter(meter, 500, 1257 * kNsPerMs, 5000000), 100.0f - 0.25f * 99.99f,
                kTolerance);
    // No processor time at all: fully busy.
    EXPECT_NEAR(sampleAfter(meter, 500, 1257 * kNsPerMs, 5000000), kBusy, kTolerance);
    // Each sample covers the time since the previous one: 1500 ms of 2000 ms.
    EXPECT_NEAR(sampleAfter(meter, 1000, 2757 * kNsPerMs, 0), 100.0f - 0.75f * 99.99f, kTolerance);
    EXPECT_EQ(counter.takes, 4u);
}

TEST_F(ProcessorTimeMeterTest, TwoSamplesInTheSameInstantFollowTheStepRule) {
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    EXPECT_NEAR(sampleAfter(meter, 0, 7 * kNsPerMs + 1, 0), kIdle, kTolerance);
    EXPECT_NEAR(sampleAfter(meter, 0, 7 * kNsPerMs + 1, 0), kBusy, kTolerance);
}

TEST_F(ProcessorTimeMeterTest, CountsIterationsWhereProcessorTimeCannotBeRead) {
    counter.readsProcessorTime = false;
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    EXPECT_EQ(meter.measure(), IdleMeasure::Iterations);
    // 2500000 of the 5000000 two idle threads count in 500 ms.
    EXPECT_NEAR(sampleAfter(meter, 500, 1007 * kNsPerMs, 2500000), 100.0f - 0.5f * 99.99f,
                kTolerance);
    EXPECT_FALSE(meter.readings().processorTime.has_value());
    EXPECT_EQ(counter.idleTimeReads, 0u);
}

// A read that fails leaves that sample, and the next (which has no start to measure from),
// to the iteration count; the one after measures processor time again.
TEST_F(ProcessorTimeMeterTest, ASampleWhoseProcessorTimeCannotBeReadCountsIterations) {
    CpuLoadMeter meter(platform, counter);
    ASSERT_TRUE(meter.start());
    EXPECT_NEAR(sampleAfter(meter, 500, std::nullopt, 2500000), 100.0f - 0.5f * 99.99f, kTolerance);
    EXPECT_FALSE(meter.readings().processorTime.has_value());
    EXPECT_NEAR(sampleAfter(meter, 500, 1500 * kNsPerMs, 0), kBusy, kTolerance);
    EXPECT_FALSE(meter.readings().processorTime.has_value());
    EXPECT_NEAR(sampleAfter(meter, 500, 2000 * kNsPerMs, 0), 100.0f - 0.5f * 99.99f, kTolerance);
    EXPECT_TRUE(meter.readings().processorTime.has_value());
    EXPECT_EQ(meter.measure(), IdleMeasure::ProcessorTime);
}

TEST_F(ProcessorTimeMeterTest, AnUnstartedMeterMeasuresNothing) {
    counter.startSucceeds = false;
    CpuLoadMeter meter(platform, counter);
    EXPECT_FALSE(meter.start());
    EXPECT_EQ(meter.measure(), IdleMeasure::None);
    EXPECT_NEAR(sampleAfter(meter, 500, 1007 * kNsPerMs, 0), kBusy, kTolerance);
    EXPECT_EQ(counter.idleTimeReads, 0u);
}

}  // namespace
}  // namespace loadprobe::engine
