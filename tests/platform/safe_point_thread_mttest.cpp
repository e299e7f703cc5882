/*
 * These tests check SafePointThread from the test thread while its worker repeatedly runs a step
 * callback, waiting a given period between steps. The worker and the test share atomics that the
 * step and the other callbacks write, so the test can see what ran and when. suspend and resume
 * return the suspension depth as it was before the call, and both return -1 once stop has run.
 * Each test first waits for real steps with waitForSteps, so every check starts on a worker that
 * has already begun running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/SafePointThread.h"

namespace loadprobe::platform {
namespace {

using namespace std::chrono_literals;

// Waits (without a time limit that could fail on a slow machine) until the worker has run
// at least `steps` steps.
void waitForSteps(const std::atomic<int>& counter, int steps) {
    while (counter.load() < steps) std::this_thread::sleep_for(1ms);
}

TEST(SafePointThreadTest, SuspendAndResumeCountLikeNestedCalls) {
    std::atomic<int> steps{0};
    // The step only counts itself, and the short period keeps steps frequent.
    SafePointThread worker([&] { ++steps; }, 1ms);
    waitForSteps(steps, 1);

    // Each call returns the depth before it changes: suspend gives 0 and then 1, and resume gives
    // 2 and then 1.
    EXPECT_EQ(worker.suspend(), 0);
    EXPECT_EQ(worker.suspend(), 1);
    EXPECT_EQ(worker.resume(), 2);
    EXPECT_EQ(worker.resume(), 1);
    // Not suspended: resume changes nothing and says so.
    EXPECT_EQ(worker.resume(), 0);
    // Once suspends and resumes balance, a fresh suspend starts counting again from 0.
    EXPECT_EQ(worker.suspend(), 0);
    EXPECT_EQ(worker.resume(), 1);
}

TEST(SafePointThreadTest, NoStepRunsWhileSuspended) {
    std::atomic<int> steps{0};
    SafePointThread worker([&] { ++steps; }, 1ms);
    waitForSteps(steps, 1);

    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(worker.suspend(), 0);
        // The snapshot is taken after suspend has returned. The 30 ms sleep is about thirty
        // periods, so any step running while suspended would show as a changed count.
        const int frozen = steps.load();
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(steps.load(), frozen);
        ASSERT_EQ(worker.resume(), 1);
        // Waiting for one more step proves that resume restarted the worker before the next round
        // suspends it again.
        waitForSteps(steps, frozen + 1);
    }
}

// A suspend that lands while a step is running returns only once the step has ended.
TEST(SafePointThreadTest, SuspendWaitsForTheStepInProgress) {
    std::atomic<bool> inStep{false};
    std::atomic<bool> release{false};
    SafePointThread worker(
        [&] {
            inStep = true;
            while (!release.load()) std::this_thread::sleep_for(1ms);
            inStep = false;
        },
        1ms);
    while (!inStep.load()) std::this_thread::sleep_for(1ms);

    // The releaser ends the step 20 ms later, so the suspend below is made while the step is still
    // running.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release = true;
    });
    EXPECT_EQ(worker.suspend(), 0);
    // inStep is already false, which shows that suspend returned only after the step had cleared
    // it.
    EXPECT_FALSE(inStep.load());
    releaser.join();
}

TEST(SafePointThreadTest, RunBetweenStepsNeverOverlapsAStep) {
    std::atomic<bool> inStep{false};
    std::atomic<int> steps{0};
    std::atomic<int> overlaps{0};
    SafePointThread worker(
        [&] {
            inStep = true;
            std::this_thread::yield();
            inStep = false;
            ++steps;
        },
        0ms);

    // Each task reads inStep before and after yielding, so a step running at either moment adds to
    // overlaps.
    for (int i = 0; i < 2000; ++i) {
        worker.runBetweenSteps([&] {
            if (inStep.load()) ++overlaps;
            std::this_thread::yield();
            if (inStep.load()) ++overlaps;
        });
    }
    // At least one step must have run, so a zero overlap count comes from real interleaving and
    // not from a worker that never started.
    waitForSteps(steps, 1);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(SafePointThreadTest, OnStartRunsOnceOnTheWorkerBeforeTheFirstStep) {
    std::atomic<int> starts{0};
    std::atomic<int> stepsBeforeStart{0};
    std::atomic<int> steps{0};
    std::thread::id startThread;
    std::atomic<bool> started{false};
    SafePointThread worker(
        [&] {
            // This counts any step that runs before onStart has raised starts.
            if (starts.load() == 0) ++stepsBeforeStart;
            ++steps;
        },
        1ms,
        [&] {
            startThread = std::this_thread::get_id();
            ++starts;
            started = true;
        });
    waitForSteps(steps, 3);
    worker.stop();
    ASSERT_TRUE(started.load());
    EXPECT_EQ(starts.load(), 1);
    EXPECT_EQ(stepsBeforeStart.load(), 0);
    // onStart ran on the worker thread, not on the test's thread.
    EXPECT_NE(startThread, std::this_thread::get_id());
}

// A long period must not delay stop, nor must a suspended worker.
TEST(SafePointThreadTest, StopEndsPromptlyAndLaterCallsFail) {
    for (const bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "suspended" : "running");
        std::atomic<int> steps{0};
        // A one-hour period leaves the worker inside its wait, so stop must cut that wait short.
        SafePointThread worker([&] { ++steps; }, 1h);
        waitForSteps(steps, 1);
        if (suspended) {
            ASSERT_EQ(worker.suspend(), 0);
        }

        worker.stop();  // would hang for the period if the wait were not interrupted
        const int after = steps.load();
        EXPECT_EQ(worker.suspend(), -1);
        EXPECT_EQ(worker.resume(), -1);
        // A second stop must return as well, and afterwards no further step may have run.
        worker.stop();
        EXPECT_EQ(steps.load(), after);
    }
}

}  // namespace
}  // namespace loadprobe::platform
