// What the software renderer plays, heard through its tap: short scripted scenes mixed on
// demand through the real backend, and a real run of the device layer with its motion thread.
// The figures quoted beside the margins are what OpenAL Soft 1.19 mixes here; the scenes are
// deterministic, so the margins guard against a wrong sign or a switched-off effect, not
// against chance.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SceneSupport.h"
#include "sound/MotionThread.h"
#include "sound/SoundMode.h"
#include "sound/TestDevice.h"
#include "sound/openal/DeviceGuid.h"
#include "sound/openal/OpenAlSystem.h"
#include "sound/openal/RendererTap.h"
#include "support/RecordingHost.h"
#include "support/RecordingTextLog.h"

namespace loadprobe::sound::openal::test {
namespace {

using namespace std::chrono_literals;

// A side "clearly" louder carries at least twice the energy of the other (3 dB). Measured:
// 15 dB through HRTF, 63 dB with panning, 4 to 6 dB with the reverb of environment 25, whose
// diffuse tail is in both channels.
constexpr double kClearlyLouderDb = 3.0;
// Mean square of the renderer's dither on silence: 0.5 measured.
constexpr double kDitherFloor = 2.0;
// Gains glide to a new position for a few milliseconds and HRTF filters have a length: every
// measure skips this much after a change of scene.
constexpr double kSettle = 0.1;

const Point kLeft{-1, 0, 0};
const Point kRight{1, 0, 0};
const Point kFront{0, 0, 1};
const Point kBack{0, 0, -1};

std::string describe(const Energy& e) {
    std::ostringstream out;
    out << "left " << e.left << ", right " << e.right << " (" << e.balanceDb() << " dB)";
    return out.str();
}

// Plays the scene for long enough to settle after a change, then for the measured length.
Stereo settledRender(Scene& scene, double seconds) {
    scene.render(kSettle);
    return scene.render(seconds);
}

TEST(Scenes, ASourceOnTheLeftThenOnTheRightIsHeardThereInEvery3DMode) {
    for (const Mode& mode : {k3DSoftware, k3DHardware, k3DEax}) {
        SCOPED_TRACE(mode.name);
        Scene scene(mode);
        scene.play(kLeft);
        const Energy firstHalf = energyOf(settledRender(scene, 0.4));
        scene.move(kRight);
        const Energy secondHalf = energyOf(settledRender(scene, 0.4));
        EXPECT_GT(firstHalf.balanceDb(), kClearlyLouderDb) << describe(firstHalf);
        EXPECT_LT(secondHalf.balanceDb(), -kClearlyLouderDb) << describe(secondHalf);
    }
}

// Only HRTF tells ahead from behind: the head shadows what comes from behind (measured
// brightness 2.09 ahead, 1.06 behind). Panning spreads both alike (2.02345 and 2.02343), even
// though it makes the one ahead louder. Both are heard over the same stretch of the noise.
TEST(Scenes, AheadAndBehindSoundDifferentOnlyThroughHrtf) {
    struct Case {
        Mode mode;
        bool differs;
    };
    for (const Case& c : {Case{k3DSoftware, true}, Case{k3DHardware, false}}) {
        SCOPED_TRACE(c.mode.name);
        Scene scene(c.mode);
        scene.play(kFront);
        const double ahead = brightnessOf(scene.renderFromLoop(kSettle, 0.4));
        scene.move(kBack);
        const double behind = brightnessOf(scene.renderFromLoop(kSettle, 0.4));
        const double change = std::abs(ahead - behind) / std::max(ahead, behind);
        if (c.differs) {
            EXPECT_GT(change, 0.2) << "brightness ahead " << ahead << ", behind " << behind;
        } else {
            EXPECT_LT(change, 0.005) << "brightness ahead " << ahead << ", behind " << behind;
        }
    }
}

// HRTF data exists for 44100 and 48000 Hz only: a primary format at another rate moves the
// device to the nearest of them, and the tap hears the rate really mixed. The filtering is
// there at every one of them (ahead and behind differ).
TEST(Scenes, HrtfIsReallyOnAtTheRateTheDeviceMixes) {
    struct Case {
        uint32_t primaryRate;
        uint32_t mixingRate;
    };
    for (const Case c : {Case{44100, 44100}, Case{22050, 44100}, Case{48000, 48000}}) {
        SCOPED_TRACE(c.primaryRate);
        Scene scene(k3DSoftware, c.primaryRate);
        scene.play(kFront);
        EXPECT_TRUE(scene.renderer().hrtfActive());
        EXPECT_EQ(scene.renderer().mixingRate(), c.mixingRate);
        const Stereo ahead = scene.renderFromLoop(kSettle, 0.4);
        EXPECT_EQ(ahead.rate, c.mixingRate) << "the rate the tap is told";
        scene.move(kBack);
        const Stereo behind = scene.renderFromLoop(kSettle, 0.4);
        EXPECT_LT(brightnessOf(behind), 0.8 * brightnessOf(ahead));
    }
}

// The same scene, mixed twice: through HRTF it is another sound than through panning, while
// two panned mixes are the same to the last bit, dither included (measured: 2.0 against 0).
TEST(Scenes, HrtfMixesAnotherSoundThanPanning) {
    const auto mixed = [](const Mode& mode) {
        Scene scene(mode);
        scene.play({-0.7f, 0.0f, 0.7f});
        return scene.render(0.5);
    };
    const Stereo panned = mixed(k3DHardware);
    const Stereo pannedAgain = mixed(k3DHardware);
    const Stereo throughHrtf = mixed(k3DSoftware);
    ASSERT_EQ(panned.frames(), throughHrtf.frames());
    EXPECT_LT(differenceOf(panned, pannedAgain), 0.001);
    EXPECT_GT(differenceOf(panned, throughHrtf), 0.5);
}

// Our coordinates are left-handed (+x right, +y up, +z ahead), OpenAL's right-handed: every
// point and direction crosses with z negated. Turned to face +x, the listener has +z on its
// left; a missed or doubled negation anywhere swaps the sides.
TEST(Scenes, TurnedAndMovedListenersHearTheSidesRight) {
    struct Case {
        const char* what;
        Point listenerAt, front, top, source;
        bool left;
    };
    const Point up{0, 1, 0};
    const Case cases[] = {
        {"facing +x, source at +z", {0, 0, 0}, {1, 0, 0}, up, {0, 0, 1}, true},
        {"facing +x, source at -z", {0, 0, 0}, {1, 0, 0}, up, {0, 0, -1}, false},
        {"facing -x, source at +z", {0, 0, 0}, {-1, 0, 0}, up, {0, 0, 1}, false},
        {"at z 5 facing +x, source at z 6", {0, 0, 5}, {1, 0, 0}, up, {0, 0, 6}, true},
        {"at z 5 facing +x, source at z 4", {0, 0, 5}, {1, 0, 0}, up, {0, 0, 4}, false},
        {"at x 3, source at x 2", {3, 0, 0}, {0, 0, 1}, up, {2, 0, 0}, true},
        // The motion thread's listener: facing -z and upside down, +x stays on its right.
        {"facing -z upside down, source at +x",
         {0, 0, 0},
         {0, 0, -1},
         {0, -1, 0},
         {1, 0, 0},
         false},
    };
    for (const Mode& mode : {k3DSoftware, k3DHardware}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.what);
            Scene scene(mode);
            ASSERT_EQ(scene.listener().SetPosition(c.listenerAt.x, c.listenerAt.y, c.listenerAt.z,
                                                   api::kApplyImmediate),
                      api::kOk);
            ASSERT_EQ(scene.listener().SetOrientation(c.front.x, c.front.y, c.front.z, c.top.x,
                                                      c.top.y, c.top.z, api::kApplyImmediate),
                      api::kOk);
            scene.play(c.source);
            const Energy heard = energyOf(settledRender(scene, 0.3));
            if (c.left) {
                EXPECT_GT(heard.balanceDb(), kClearlyLouderDb) << describe(heard);
            } else {
                EXPECT_LT(heard.balanceDb(), -kClearlyLouderDb) << describe(heard);
            }
        }
    }
}

// Environment 25 decays for seconds: a burst leaves a tail that fades window by window
// (measured 134000 to 9400 over the 1.4 s after the fade-out); without it the output is
// dither once the stopped source has faded out.
TEST(Scenes, AReverbTailFollowsABurstOnlyInTheEaxEnvironment) {
    constexpr double kWindow = 0.1;
    for (const bool environment : {true, false}) {
        SCOPED_TRACE(environment ? "environment 25" : "no environment");
        Mode mode = k3DEax;
        mode.eaxEnvironment = environment;
        Scene scene(mode);
        scene.play({0.5f, 0.0f, 0.5f});
        scene.render(0.1);
        scene.stop();
        scene.render(kWindow);  // the stopped source fades out
        std::vector<double> tail;
        for (int w = 0; w < 14; ++w) tail.push_back(energyOf(scene.render(kWindow)).total());
        for (size_t w = 0; w < tail.size(); ++w) {
            if (environment) {
                EXPECT_GT(tail[w], 1000 * kDitherFloor) << "window " << w;
                if (w > 0) {
                    EXPECT_LT(tail[w], tail[w - 1]) << "window " << w;
                }
            } else {
                EXPECT_LT(tail[w], kDitherFloor) << "window " << w;
            }
        }
    }
}

// A 2D buffer plays on the listener wherever it is and however it is turned.
TEST(Scenes, TwoDimensionalBuffersIgnoreTheListener) {
    Scene scene(k2D);
    scene.play({});
    const Energy still = energyOf(settledRender(scene, 0.3));
    EXPECT_NEAR(still.balanceDb(), 0.0, 0.1) << describe(still);
    ASSERT_EQ(scene.listener().SetPosition(5, 0, 0, api::kApplyImmediate), api::kOk);
    ASSERT_EQ(scene.listener().SetOrientation(1, 0, 0, 0, 1, 0, api::kApplyImmediate), api::kOk);
    const Energy moved = energyOf(settledRender(scene, 0.3));
    EXPECT_NEAR(moved.balanceDb(), 0.0, 0.1) << describe(moved);
    EXPECT_NEAR(moved.total() / still.total(), 1.0, 0.05) << describe(moved);
}

// The device layer's own run on the real renderer in real time, heard through the
// program-wide tap: 3D hardware sources, with and without the motion thread.
class MotionOnTheRenderer : public ::testing::Test {
protected:
    static constexpr double kWindow = 0.1;
    static constexpr double kListen = 1.5;

    ~MotionOnTheRenderer() override { tapSoftwareRenderer(nullptr); }

    // The balance of each window of the run that holds more than dither.
    std::vector<double> balances(bool motion, uint32_t sources) {
        TestDevice device(*system_, log_, host_);
        const int32_t index = rendererIndex(device.devices());
        EXPECT_GE(index, 0) << "the software renderer is listed";
        tapSoftwareRenderer(heard_);
        const int32_t prepared = device.PrepareDevice(1, index, 44100, sound::kMode3DHardware);
        tapSoftwareRenderer(nullptr);
        EXPECT_EQ(prepared, 1) << log_.text();
        EXPECT_EQ(device.CreateSources(sources, 44100, sound::kMode3DHardware, false), 1)
            << log_.text();
        EXPECT_EQ(device.PlayAll(), 1);
        std::atomic<bool> enabled{motion};
        {
            MotionThread thread(device, {}, kMotionPeriod, enabled);
            heard_->take();
            // Bounded: a machine too busy to mix in real time still ends the test.
            const auto giveUp = std::chrono::steady_clock::now() + 30s;
            while (heard_->secondsHeard() < kListen && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(20ms);
            }
            enabled = false;
        }
        device.StopAll();
        device.ReleaseDevice();
        const Stereo run = heard_->take();
        EXPECT_GE(run.frames(), run.frameAt(kListen)) << "the renderer kept mixing";
        std::vector<double> out;
        for (double t = 0; t + kWindow <= kListen; t += kWindow) {
            const Energy e = energyOf(run.cut(t, t + kWindow));
            if (e.left > 100 * kDitherFloor && e.right > 100 * kDitherFloor) {
                out.push_back(e.balanceDb());
            }
        }
        return out;
    }

    static int32_t rendererIndex(const DeviceList& devices) {
        for (int32_t i = 0; i < devices.count; ++i) {
            if (devices.entries[static_cast<size_t>(i)].guid == softwareRendererGuid()) return i;
        }
        return -1;
    }

    static double range(const std::vector<double>& values) {
        const auto [low, high] = std::ranges::minmax(values);
        return high - low;
    }

    static std::string listed(const std::vector<double>& values) {
        std::ostringstream out;
        for (const double v : values) out << v << " ";
        return out.str();
    }

    std::unique_ptr<api::SoundSystem> system_ = makeOpenAlSoundSystem();
    loadprobe::testing::RecordingTextLog log_;
    loadprobe::testing::RecordingHost host_;
    std::shared_ptr<Collector> heard_ = std::make_shared<Collector>();
};

// Measured: the balance spans 28 dB (-14.8 to 13.0) across 100 ms windows while the motion
// runs, and 0.002 dB when it does not. The motion puts every source on one point, so three
// sources sound like one; unmoved, sources started a period apart would play different parts
// of the pattern and sway the balance by themselves, so the still run has one.
TEST_F(MotionOnTheRenderer, TheBalanceWandersOnlyWhileTheMotionRuns) {
    const std::vector<double> moving = balances(true, 3);
    ASSERT_GE(moving.size(), 8u) << "windows with sound";
    EXPECT_GT(range(moving), 6.0) << listed(moving);
    const std::vector<double> still = balances(false, 1);
    ASSERT_GE(still.size(), 8u) << "windows with sound";
    EXPECT_LT(range(still), 1.0) << listed(still);
}

}  // namespace
}  // namespace loadprobe::sound::openal::test
