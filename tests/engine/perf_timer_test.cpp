/*
 * Tests PerfTimer's countdown and stopwatch on a VirtualPlatform whose clocks only move when a
 * test sleeps or advances them, across several processor counts and rates. It also tests
 * PerfClock, which on one processor reads the performance counter first and then switches to the
 * stamp counter once calibrated. All clocks share the process-wide clockBase(), which holds the
 * processor class, the stamp frequency and the stamp limit up to which that frequency is trusted.
 * Clock tests call initClockBase before PerfClock::create. The last tests cover timer-resolution
 * requests and the run priority with its log lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/BenchLog.h"
#include "engine/PerfTimer.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::engine {
namespace {

using testing::VirtualPlatform;

// The clock base is process-wide: every test starts from a machine that never calibrated.
class PerfTimerTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        clockBase() = ClockBase{};
    }

    // Within one test, the loops over kMachines reuse this platform, so its clocks keep running
    // from one machine to the next and use() changes only three of its fields.
    VirtualPlatform vp;
};

// The machines a timer must behave the same on. settleMs is the pause between constructing
// the timer and starting it, as the measurements make it (on one processor the clock then
// reads the stamp counter from its first reading).
struct Machine {
    const char* name;
    uint32_t processors;
    uint64_t stampHz;
    uint64_t counterFrequency;
    uint32_t settleMs;
};

// The two one-processor 2.4 GHz rows differ only in settleMs: 0 starts the timer before the 2000
// ms calibration delay, and 2000 starts it once the delay has passed, so the stamp is read from
// the first reading.
const Machine kMachines[] = {
    {"two processors", 2, 3'000'000'000, 1'000'000'000, 0},
    {"one processor, counter", 1, 2'400'000'000, 1'000'000'000, 0},
    {"one processor, stamp", 1, 2'400'000'000, 1'000'000'000, 2000},
    {"one processor, slow stamp", 1, 733'000'000, 1'000'000'000, 2500},
};

// settleMs is applied by each test as a sleep, and fields such as stampCounter keep whatever value
// they already had.
void use(VirtualPlatform& vp, const Machine& machine) {
    vp.processors = machine.processors;
    vp.stampHz = machine.stampHz;
    vp.counterFrequency = machine.counterFrequency;
}

// A countdown ends exactly when its duration is reached: it is still running at 500 of 1000 ms and
// has ended at 1000, not one poll later.
TEST_F(PerfTimerTest, CountdownsEndWhenTheirDurationIsReached) {
    for (const Machine& machine : kMachines) {
        SCOPED_TRACE(machine.name);
        use(vp, machine);
        PerfTimer timer(vp);
        vp.sleep(machine.settleMs);

        // A zero duration is already over when it starts.
        timer.startCountdown(0);
        EXPECT_FALSE(timer.isRunning());

        timer.startCountdown(1000);
        vp.sleep(500);
        EXPECT_TRUE(timer.isRunning());
        vp.sleep(500);
        EXPECT_FALSE(timer.isRunning());
    }
}

TEST_F(PerfTimerTest, StopwatchMeasuresTheSleep) {
    for (const Machine& machine : kMachines) {
        SCOPED_TRACE(machine.name);
        use(vp, machine);
        PerfTimer timer(vp);
        vp.sleep(machine.settleMs);

        timer.startStopwatch();
        vp.sleep(100);
        timer.stopStopwatch();
        // Compared exactly, so on every machine the stopwatch must come out at whole milliseconds
        // with no drift from the clock switch.
        EXPECT_EQ(timer.elapsedTime(), 100);
    }
}

// The timer starts after 2000 ms, past the calibration delay. With two processors it still stays
// on the counter: the countdown of 60000 ms polled every 500 ms ends on poll 60000 / 500 = 120,
// and the base records class 2 with no stamp frequency or limit.
TEST_F(PerfTimerTest, SeveralProcessorsNeverDeriveAStampFrequency) {
    vp.processors = 2;
    PerfTimer timer(vp);
    vp.sleep(2000);
    timer.startCountdown(60'000);
    int polls = 0;
    do {
        vp.sleep(500);
        ++polls;
    } while (timer.isRunning());

    EXPECT_EQ(polls, 120);
    EXPECT_EQ(clockBase().processorClass, 2u);
    EXPECT_EQ(clockBase().stampFrequency, 0u);
    EXPECT_EQ(clockBase().stampLimit, 0u);
}

TEST_F(PerfTimerTest, OneProcessorWithoutStampCounterStaysOnTheCounter) {
    vp.processors = 1;
    // Without a stamp counter, one processor keeps reading the performance counter, and no
    // frequency is ever derived.
    vp.stampCounter = false;
    PerfTimer timer(vp);
    timer.startCountdown(5000);
    vp.sleep(4500);
    EXPECT_TRUE(timer.isRunning());
    vp.sleep(500);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(clockBase().stampFrequency, 0u);
}

// On one processor a clock moves to the stamp counter once the calibration delay has passed,
// and its results keep following real time through every recalibration.
struct StampRates {
    uint64_t stampHz;
    uint64_t counterFrequency;
};

class StampClockTest : public PerfTimerTest, public ::testing::WithParamInterface<StampRates> {
protected:
    // The clocks are moved 12345 ms on before initClockBase so the clock's zero is its creation
    // and not the counters' zero. sinceBaseMs takes that offset off again.
    void SetUp() override {
        PerfTimerTest::SetUp();
        vp.processors = 1;
        vp.stampHz = GetParam().stampHz;
        vp.counterFrequency = GetParam().counterFrequency;
        vp.advanceMs(12'345);  // counters do not start at 0
        initClockBase(vp);
        ASSERT_EQ(PerfClock::create(vp, clock), kClockReady);
        ASSERT_NE(clock, nullptr);
    }

    uint64_t sinceBaseMs() const { return vp.elapsedMs() - 12'345; }

    std::unique_ptr<PerfClock> clock;
};

// One millisecond before the delay the clock is still on the counter and no limit is set. At 2000
// ms it switches, and the limit is the current stamp plus 2000 ms of stamp ticks. At 2.4 GHz that
// is 2000 * 2'400'000'000 / 1000 = 4'800'000'000 ticks ahead.
TEST_P(StampClockTest, SwitchesToTheStampAfterTheCalibrationDelay) {
    vp.advanceMs(1999);
    EXPECT_NEAR(clock->now(), 1999.0, 1.0);
    EXPECT_FALSE(clock->stampMode());
    EXPECT_EQ(clockBase().stampLimit, 0u);

    vp.advanceMs(1);
    EXPECT_NEAR(clock->now(), 2000.0, 1.0);
    EXPECT_TRUE(clock->stampMode());
    const ClockBase& base = clockBase();
    EXPECT_NEAR(static_cast<double>(base.stampFrequency), static_cast<double>(vp.stampHz),
                vp.stampHz * 1e-6);
    EXPECT_EQ(base.stampLimit, vp.serialisedStamp() + 2000 * base.stampFrequency / 1000);
}

// Sampled every 250 ms for 20 s, each reading stays within 1 ms of real time. A set limit is never
// behind the current stamp, and limits keeps each distinct limit in turn.
TEST_P(StampClockTest, FollowsElapsedTimeAcrossRecalibrations) {
    std::vector<uint64_t> limits;
    for (uint64_t ms = 0; ms <= 20'000; ms += 250) {
        EXPECT_NEAR(clock->now(), static_cast<double>(sinceBaseMs()), 1.0) << "at " << ms;
        const uint64_t limit = clockBase().stampLimit;
        if (limit != 0) {
            EXPECT_GE(limit, vp.serialisedStamp());
        }
        if (limits.empty() || limits.back() != limit) limits.push_back(limit);
        vp.advanceMs(250);
    }
    EXPECT_TRUE(clock->stampMode());
    // Unset, the first calibration at 2 s, then one per trust window of 2 s or so.
    EXPECT_GE(limits.size(), 8u);
}

// A second clock created after the first has switched starts at 0 in counter mode. It has its own
// start and its own delay, while the first clock keeps counting from its own creation.
TEST_P(StampClockTest, ClockCreatedLaterCountsFromItsOwnStart) {
    vp.advanceMs(5000);
    clock->now();
    ASSERT_TRUE(clock->stampMode());

    std::unique_ptr<PerfClock> later;
    ASSERT_EQ(PerfClock::create(vp, later), kClockReady);
    EXPECT_FALSE(later->stampMode());
    EXPECT_EQ(later->now(), 0u);
    vp.advanceMs(300);
    EXPECT_NEAR(later->now(), 300.0, 1.0);
    EXPECT_NEAR(clock->now(), 5300.0, 1.0);
}

// The test names are built from both rates, for example stamp2400000000Hz_counter1000000000Hz.
INSTANTIATE_TEST_SUITE_P(Rates, StampClockTest,
                         ::testing::Values(StampRates{2'400'000'000, 1'000'000'000},
                                           StampRates{3'000'000'000, 3'579'545},
                                           StampRates{733'000'000, 3'579'545},
                                           StampRates{2'400'000'000, 10'000'000}),
                         [](const auto& info) {
                             return "stamp" + std::to_string(info.param.stampHz) + "Hz_counter" +
                                    std::to_string(info.param.counterFrequency) + "Hz";
                         });

// The stamp frequency is trusted for 2000 ms of stamp time: a reading at the limit still
// uses it, the first one beyond it calibrates again.
TEST_F(PerfTimerTest, RecalibratesOnlyBeyondTheTrustWindow) {
    // No offset is applied here, so the stamp counts from 0. At 2000 ms the stamp is 2000 * 2.4e6
    // = 4.8e9, and the limit adds another 4.8e9, giving 9.6e9 = 2.4e9 * 4. At 4000 ms the stamp
    // equals the limit exactly, so the frequency is still used. At 4001 ms it recalibrates and
    // sets a new limit 2000 ms of ticks ahead.
    vp.processors = 1;
    vp.stampHz = 2'400'000'000;
    initClockBase(vp);
    std::unique_ptr<PerfClock> clock;
    ASSERT_EQ(PerfClock::create(vp, clock), kClockReady);

    vp.advanceMs(2000);
    EXPECT_EQ(clock->now(), 2000u);
    const uint64_t firstLimit = clockBase().stampLimit;
    ASSERT_EQ(firstLimit, uint64_t{2'400'000'000} * 4);

    vp.advanceMs(2000);
    EXPECT_EQ(clock->now(), 4000u);
    EXPECT_EQ(clockBase().stampLimit, firstLimit);

    vp.advanceMs(1);
    EXPECT_EQ(clock->now(), 4001u);
    EXPECT_EQ(clockBase().stampLimit, vp.serialisedStamp() + uint64_t{2'400'000'000} * 2);
}

// With a counter frequency of 0, create reports kClockNotReady and leaves the clock null. A timer
// on such a platform never runs, and its stopwatch reads 0 on one processor and on two alike.
TEST_F(PerfTimerTest, WithoutPerformanceCounterNothingRunsAndNothingCrashes) {
    for (const uint32_t processors : {1u, 2u}) {
        SCOPED_TRACE(processors);
        vp.processors = processors;
        vp.counterFrequency = 0;
        std::unique_ptr<PerfClock> clock;
        EXPECT_EQ(PerfClock::create(vp, clock), kClockNotReady);
        EXPECT_EQ(clock, nullptr);

        PerfTimer timer(vp);
        vp.sleep(3000);
        timer.startCountdown(1000);
        EXPECT_FALSE(timer.isRunning());
        timer.startStopwatch();
        vp.sleep(100);
        timer.stopStopwatch();
        EXPECT_EQ(timer.elapsedTime(), 0);
    }
}

// Each PerfTimer adds one timer-period request when constructed and takes it back when destroyed,
// including a timer whose countdown is still pending.
TEST_F(PerfTimerTest, TimerResolutionRequestsAreBalanced) {
    {
        PerfTimer first(vp);
        EXPECT_EQ(vp.timerPeriods, 1);
        PerfTimer second(vp);
        EXPECT_EQ(vp.timerPeriods, 2);
        second.startCountdown(10);
    }
    EXPECT_EQ(vp.timerPeriods, 0);
}

// Raising changes the priority class first and the thread second, and logs "Set Priority" with a
// CRLF. Restoring changes both back in the same order and appends its own line to the same log
// file.
TEST_F(PerfTimerTest, RunPriorityIsRaisedAndRestoredWithALogLine) {
    BenchLog log(vp);
    raiseRunPriority(vp, log);
    EXPECT_EQ(vp.priorityChanges, (std::vector<std::string>{"class 0x80", "thread 2"}));
    EXPECT_EQ(testing::readFile(log.path()), "Set Priority\r\n");

    vp.priorityChanges.clear();
    restorePriority(vp, log);
    EXPECT_EQ(vp.priorityChanges, (std::vector<std::string>{"class 0x20", "thread 0"}));
    EXPECT_EQ(testing::readFile(log.path()), "Set Priority\r\nRestore priority\r\n");
}

}  // namespace
}  // namespace loadprobe::engine
