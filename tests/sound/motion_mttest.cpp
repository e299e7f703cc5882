/*
 * Checks the per-thread random generator and how TestDevice moves its listener and sources, both
 * by direct calls and from a MotionThread. MoveListener draws an angle and a position, MoveSources
 * draws one point shared by all sources, and both act only in the 3D modes while sources play.
 * MotionThread repeats these steps at its period while its enable flag holds, can be suspended and
 * resumed by count, and stop ends it. The last test stresses releasing sources while the thread
 * runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "SoundFixture.h"
#include "sound/MotionThread.h"
#include "sound/Random.h"

namespace loadprobe::sound {
namespace {

// Runs fn on a thread of its own, whose random generator is fresh.
template <typename Fn>
void onFreshThread(Fn fn) {
    // Joining before returning means whatever fn wrote is ready for the caller to read.
    std::thread thread(fn);
    thread.join();
}

// The generator as written down: state * 214013 + 2531011, bits 16..30.
std::vector<int32_t> referenceDraws(size_t n) {
    std::vector<int32_t> out;
    uint32_t state = 1;
    for (size_t i = 0; i < n; ++i) {
        // From the start state 1 the first step gives 1 * 214013 + 2531011 = 2745024, and 2745024
        // >> 16 is 41, the first expected draw.
        state = state * 214013u + 2531011u;
        out.push_back(static_cast<int32_t>((state >> 16) & 0x7FFF));
    }
    return out;
}

TEST(Random, EachThreadStartsTheSameSequenceFromOne) {
    std::vector<int32_t> first, second;
    onFreshThread([&first] {
        for (int i = 0; i < 1000; ++i) first.push_back(NextRandom());
    });
    // A second fresh thread repeats 41, 18467, 6334, so the state belongs to each thread and
    // starts at 1 each time.
    onFreshThread([&second] {
        for (int i = 0; i < 3; ++i) second.push_back(NextRandom());
    });
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + 3),
              (std::vector<int32_t>{41, 18467, 6334}));
    EXPECT_EQ(first, referenceDraws(1000));
    EXPECT_EQ(second, (std::vector<int32_t>{41, 18467, 6334}));
}

using MotionTest = testing::SoundDeviceTest;

TEST_F(MotionTest, TheThreeDModesMoveListenerAndAllSourcesToOnePoint) {
    prepared(kMode3DHardware);
    ASSERT_EQ(device->CreateSources(5, 44100, kMode3DHardware, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    const int positions = system.count("SetPosition");
    // The moves run on a fresh thread so their draws are exactly the first seven of the reference.
    onFreshThread([this] {
        device->MoveListener();
        device->MoveSources();
    });

    const std::vector<int32_t> r = referenceDraws(7);
    // Maps a 15-bit draw into 0..1: the largest draw, 32767, times this factor is about 1.
    auto scaled = [](int32_t v) { return static_cast<float>(v) * 3.0518509e-05f; };
    const float angle = scaled(r[0]);
    const testing::FakeListenerState listener = system.listener();
    ASSERT_TRUE(listener.orientation && listener.position);
    // Listener: r[0] gives the angle of a facing (sin, 0, -cos) with the second vector (0, -1, 0),
    // and r[1] to r[3], each less 0.5, give its position.
    const std::array<float, 6> orientation{std::sin(angle), 0.0f, -std::cos(angle), 0.0f,
                                           -1.0f,           0.0f};
    for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ((*listener.orientation)[i], orientation[i]);
    EXPECT_FLOAT_EQ(listener.position->x, scaled(r[1]) - 0.5f);
    EXPECT_FLOAT_EQ(listener.position->y, scaled(r[2]) - 0.5f);
    EXPECT_FLOAT_EQ(listener.position->z, scaled(r[3]) - 0.5f);

    // Sources: r[4] to r[6] mapped into -1..1 give one point, set once on each of the five
    // sources.
    const Position p{scaled(r[4]) * 2 - 1, scaled(r[5]) * 2 - 1, scaled(r[6]) * 2 - 1};
    EXPECT_EQ(system.count("SetPosition") - positions, 5);
    for (const auto& buffer : system.buffers()) {
        if (!buffer->position) continue;
        EXPECT_EQ(*buffer->position, p) << buffer->id;
    }
}

TEST_F(MotionTest, NothingMovesIn2DOrWhenTheSourcesAreNotPlaying) {
    prepared(kMode2D);
    ASSERT_EQ(device->CreateSources(4, 44100, kMode2D, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    device->MoveListener();
    device->MoveSources();
    EXPECT_EQ(system.count("ListenerSetOrientation") + system.count("ListenerSetPosition") +
                  system.count("SetPosition"),
              0);

    // Releasing the device without StopAll still clears the playing state, so the 3D preparation
    // below starts with no source playing.
    device->ReleaseDevice();  // without StopAll
    EXPECT_FALSE(device->playing());
    ASSERT_EQ(device->PrepareDevice(1, 0, 44100, kMode3DSoftware), 1);
    ASSERT_EQ(device->CreateSources(4, 44100, kMode3DSoftware, false), 1);
    const int positions = system.count("SetPosition");
    device->MoveListener();
    device->MoveSources();  // created, not yet playing
    ASSERT_EQ(device->PlayAll(), 1);
    ASSERT_EQ(device->StopAll(), 1);
    device->MoveListener();
    device->MoveSources();
    // Neither the moves before PlayAll nor those after StopAll set any position.
    EXPECT_EQ(system.count("SetPosition"), positions);
    EXPECT_EQ(system.count("ListenerSetPosition"), 0);
}

// Waits (bounded) until cond holds; the bound only keeps a broken build from hanging.
template <typename Cond>
bool eventually(Cond cond) {
    // At most 20000 waits of 1 ms, about 20 seconds.
    for (int i = 0; i < 20000 && !cond(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

TEST_F(MotionTest, TheThreadMovesOnlyWhileMotionIsEnabledAndCountsSuspends) {
    prepared(kMode3DSoftware);
    ASSERT_EQ(device->CreateSources(3, 44100, kMode3DSoftware, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    std::atomic<bool> enabled{false};
    std::atomic<std::thread::id> startedOn{};
    {
        MotionThread motion(
            *device, [&startedOn] { startedOn = std::this_thread::get_id(); },
            std::chrono::milliseconds(1), enabled);
        // suspend returns the count before it, 0 then 1; resume likewise returns 2 then 1, and
        // steps run again only once the count is back at 0.
        EXPECT_EQ(motion.suspend(), 0);
        EXPECT_EQ(motion.suspend(), 1);
        // Suspended: no step runs, so nothing moves however long this takes.
        enabled = true;
        EXPECT_EQ(system.count("ListenerSetPosition"), 0);
        EXPECT_EQ(motion.resume(), 2);
        EXPECT_EQ(system.count("ListenerSetPosition"), 0);
        EXPECT_EQ(motion.resume(), 1);
        EXPECT_TRUE(eventually([this] { return system.count("ListenerSetPosition") >= 3; }));
        enabled = false;
        motion.suspend();  // waits for the step in progress
        const int moves = system.count("ListenerSetPosition");
        motion.resume();
        motion.suspend();
        motion.resume();
        motion.stop();
        // The disabled steps and the extra suspend and resume cycle add no moves.
        EXPECT_EQ(system.count("ListenerSetPosition"), moves);
        // Once stopped, suspend answers -1.
        EXPECT_EQ(motion.suspend(), -1);
    }
    // The start callback ran, and on the motion thread rather than this one.
    EXPECT_NE(startedOn.load(), std::thread::id{});
    EXPECT_NE(startedOn.load(), std::this_thread::get_id());
}

TEST_F(MotionTest, ByDefaultTheThreadFollowsTheProgramWideFlag) {
    prepared(kMode3DHardware);
    ASSERT_EQ(device->CreateSources(2, 44100, kMode3DHardware, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    // No enable flag is passed, so the thread reads the program-wide motionEnabled, which is reset
    // below so later tests start disabled.
    MotionThread motion(*device, {}, std::chrono::milliseconds(1));
    motion.suspend();
    EXPECT_EQ(system.count("ListenerSetPosition"), 0);
    motionEnabled = true;
    motion.resume();
    EXPECT_TRUE(eventually([this] { return system.count("ListenerSetPosition") > 0; }));
    motionEnabled = false;
    motion.stop();
}

// Creating, playing, stopping and releasing sources while the motion thread runs at a short
// period: a step must never touch a listener or source that is being released.
TEST_F(MotionTest, StressReleasesWhileTheMotionThreadRuns) {
    system.keepRecord(false);
    prepared(kModeEax);
    device->ReleaseDevice();
    std::atomic<bool> enabled{true};
    // A zero period keeps steps running back to back against the creates and releases.
    MotionThread motion(*device, {}, std::chrono::milliseconds(0), enabled);
    for (int round = 0; round < 150; ++round) {
        const int32_t mode = kMode3DSoftware + round % 3;  // the three 3D modes in turn
        ASSERT_EQ(device->PrepareDevice(1, 0, 44100, mode), 1);
        ASSERT_EQ(device->CreateSources(8, 44100, mode, false), 1);
        ASSERT_EQ(device->PlayAll(), 1);
        std::this_thread::yield();
        if (round % 4 == 0) {
            // round % 8 picks one of the eight created slots; the set of eight is then created
            // again.
            device->ReleaseSource(static_cast<uint32_t>(round % 8));
            ASSERT_EQ(device->CreateSources(8, 44100, mode, false), 1);
        }
        if (round % 5 == 0) device->ReleaseDevice();  // while the sources still play
        ASSERT_EQ(device->StopAll(), 1);
        device->ReleaseDevice();
    }
    motion.stop();
    EXPECT_GT(system.count("ListenerSetPosition"), 0);
    // Positions were set at least once, and every fake object is released by the end.
    EXPECT_EQ(system.liveObjects(), 0);
}

}  // namespace
}  // namespace loadprobe::sound
