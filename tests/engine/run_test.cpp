// The benchmark run, its measurements and the batch, on the virtual clock with a scripted idle
// counter, a fake device and a recording host.

#include "engine/Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/FakeIdleCounter.h"
#include "support/FakeModeDevice.h"
#include "support/FakeMotion.h"
#include "support/RecordingHost.h"
#include "support/StoppingPlatform.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

using engine::BenchSettings;

constexpr const char* kLog = "Vestrel3dSoundBench.log";
constexpr const char* kSingleFile = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
constexpr const char* kBatchFile = "Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml";

BenchSettings settingsWith(int t2d, int t3dsw, int t3dhw, int eax, int buffers = 16,
                           int seconds = 1) {
    BenchSettings s;
    s.test2D = t2d;
    s.test3DSoftware = t3dsw;
    s.test3DHardware = t3dhw;
    s.test3DEax = eax;
    s.bufferCount = buffers;
    s.durationSeconds = seconds;
    return s;
}

class RunTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        device.addDevice("Fake Card (fake.drv)", 8);
        // Every run here can be stopped; none is unless a test sets the time.
        ctx.stopRequest = &platform.stop;
    }

    int32_t run(const BenchSettings& s, bool inBatch = false, bool external = false) {
        return engine::runBenchmark(ctx, s, inBatch, external);
    }

    std::string log() const { return readFile(kLog); }
    // Number of occurrences of needle in haystack.
    static size_t count(const std::string& haystack, const std::string& needle) {
        size_t n = 0;
        for (size_t at = haystack.find(needle); at != std::string::npos;
             at = haystack.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }

    StoppingPlatform platform;
    RecordingHost host;
    engine::BenchLog benchLog{platform};
    FakeModeDevice device;
    FakeMotion motion;
    FakeIdleCounter counter{&platform};
    engine::RunContext ctx{
        platform, host, benchLog, device, motion, counter, "Test CPU 2400.00 Mhz"};
};

TEST_F(RunTest, CompleteRunWritesTheExactLogAndResultsFile) {
    // Each measurement takes two samples: after the 2000 ms warm-up (2500 ms since the previous
    // sample for the sound modes) and 500 ms later. Calibration: 5,000,000 in 1000 ms.
    counter.counts = {10000000, 2500000,  6250000, 0, 9375000,
                      2250000,  20000000, 1250000, 0, 500000};
    ASSERT_EQ(run(settingsWith(1, 1, 1, 1)), 1);

    EXPECT_EQ(log(),
              "Initialize DirectDraw 640x480x32\r\n"
              "Set Priority\r\n"
              "Test0 - Empty\r\n"
              "Suspend thread : 0\r\n"
              "Resume thread : 1\r\n"
              "Test1\r\n"
              "Allocating fixed buffers count: 16\r\n"
              "Test2\r\n"
              "Allocating fixed buffers count: 16\r\n"
              "Test3\r\n"
              "Allocating fixed buffers count: 8\r\n"
              "Test4\r\n"
              "Allocating fixed buffers count: 8\r\n"
              "\r\n"
              "Restore priority\r\n"
              "Restore DirectDraw\r\n");

    auto set = [](const char* mode, const char* buffers, const char* rate, const char* a,
                  const char* b) {
        return std::string("    <ResultsSet>\r\n        <TestMode>") + mode +
               "</TestMode>\r\n"
               "        <DeviceName>Fake Card (fake.drv)</DeviceName>\r\n"
               "        <nBuffers>" +
               buffers + "</nBuffers>\r\n        <SampleRate>" + rate +
               "</SampleRate>\r\n"
               "        <Result>\r\n            <Data>" +
               a + "</Data>\r\n        </Result>\r\n" + "        <Result>\r\n            <Data>" +
               b +
               "</Data>\r\n        </Result>\r\n"
               "    </ResultsSet>\r\n";
    };
    EXPECT_EQ(readFile(kSingleFile),
              "<?xml version=\"1.0\" ?>\r\n"
              "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>\r\n"
              "<TestResults>\r\n"
              "    <Version>Vestrel 3DSound: CPU Utilization test v 1.0 release</Version>\r\n"
              "    <DateTime>Tuesday,04,November,2003, 15:22 30 PM</DateTime>\r\n"
              "    <CPU>Test CPU 2400.00 Mhz</CPU>\r\n"
              "    <Wave>Using internal synth file pattern</Wave>\r\n" +
                  set("Empty CPU test", "0", "0", "0.01000000", "0.01000000") +
                  set("DirectSound 2D", "16", "44100", "50.00500107", "100.00000000") +
                  set("DirectSound 3D software", "16", "44100", "25.00749969", "10.00899982") +
                  set("DirectSound 3D hardware", "8", "44100", "0.01000000", "50.00500107") +
                  set("DirectSound 3D + EAX", "8", "44100", "100.00000000", "80.00199890") +
                  "</TestResults>\r\n");

    EXPECT_EQ(device.calls,
              (std::vector<std::string>{
                  "Prepare 0 44100 0", "Create 16 44100 0 0", "Play", "Stop", "Release",
                  "Prepare 0 44100 1", "Create 16 44100 1 0", "Play", "Stop", "Release",
                  "Prepare 0 44100 2", "Create 8 44100 2 0",  "Play", "Stop", "Release",
                  "Prepare 0 44100 3", "Create 8 44100 3 0",  "Play", "Stop", "Release"}));
    EXPECT_EQ(host.events, (std::vector<std::string>{"enter", "flush", "leave", "beep", "beep"}));
    EXPECT_EQ(host.beeps, (std::vector<RecordedBeep>{{1000, 1}, {500, 5}}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(motion.calls, (std::vector<std::string>{"suspend", "resume"}));
    EXPECT_EQ(counter.stops, 1u);
    EXPECT_FALSE(counter.counting);
    EXPECT_EQ(platform.timerPeriods, 0);
    EXPECT_EQ(platform.priorityClass, platform::PriorityClass::Normal);
    EXPECT_EQ(platform.priority, platform::ThreadPriority::Normal);
}

TEST_F(RunTest, NothingSelectedOnlyBeepsLow) {
    EXPECT_EQ(run(settingsWith(0, 0, 0, 0)), 1);
    EXPECT_EQ(host.beeps, (std::vector<RecordedBeep>{{100, 1}}));
    EXPECT_EQ(host.events, (std::vector<std::string>{"beep"}));
    EXPECT_TRUE(files().empty());  // no log line, no results file
    EXPECT_EQ(counter.calibrations, 0u);
}

TEST_F(RunTest, TestScreenFailureEndsTheRunBeforeAnythingChanges) {
    host.enterSucceeds = false;
    EXPECT_EQ(run(settingsWith(1, 1, 1, 1)), 0);
    EXPECT_EQ(log(), "Initialize DirectDraw 640x480x32\r\n");
    EXPECT_TRUE(platform.priorityChanges.empty());
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(RunTest, FailedMeasurementTakesTheFailureExit) {
    device.failPrepareForMode = sound::kMode2D;
    EXPECT_EQ(run(settingsWith(1, 1, 1, 1)), 0);
    const std::string text = log();
    EXPECT_NE(text.find("Test1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Test2"), std::string::npos);
    EXPECT_EQ(text.find("Restore"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));  // no results file
    EXPECT_EQ(counter.stops, 1u);
    EXPECT_FALSE(counter.counting);
    EXPECT_EQ(host.events, (std::vector<std::string>{"enter", "flush", "leave"}));
    EXPECT_TRUE(host.beeps.empty());
    // The device is left as the failure found it: releasing it is the caller's job.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"Prepare 0 44100 0"}));
}

TEST_F(RunTest, FailedSourceCreationFailsTheRun) {
    device.createResult = 0;
    EXPECT_EQ(run(settingsWith(0, 1, 0, 0)), 0);
    EXPECT_EQ(device.calls.back(), "Create 16 44100 1 0");
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
}

TEST_F(RunTest, OnlyEaxSelectedLogsEveryTestLineAndSavesTwoSets) {
    ASSERT_EQ(run(settingsWith(0, 0, 0, 1)), 1);
    EXPECT_EQ(log(),
              "Initialize DirectDraw 640x480x32\r\nSet Priority\r\nTest0 - Empty\r\n"
              "Suspend thread : 0\r\nResume thread : 1\r\nTest1\r\nTest2\r\nTest3\r\nTest4\r\n"
              "Allocating fixed buffers count: 8\r\n\r\nRestore priority\r\n"
              "Restore DirectDraw\r\n");
    const std::string xml = readFile(kSingleFile);
    EXPECT_EQ(count(xml, "<ResultsSet>"), 2u);
    EXPECT_NE(xml.find("<TestMode>Empty CPU test</TestMode>"), std::string::npos);
    EXPECT_NE(xml.find("<TestMode>DirectSound 3D + EAX</TestMode>"), std::string::npos);
}

TEST_F(RunTest, EverySampleOfEverySetIsToldWithItsModeAndCount) {
    std::vector<std::pair<engine::TestMode, size_t>> told;
    std::vector<std::string> deviceCallsThen;
    ctx.onSample = [&](engine::TestMode mode, size_t taken) {
        told.emplace_back(mode, taken);
        deviceCallsThen.push_back(device.calls.empty() ? "" : device.calls.back());
    };
    ASSERT_EQ(run(settingsWith(0, 0, 0, 1)), 1);
    using engine::TestMode;
    EXPECT_EQ(told, (std::vector<std::pair<TestMode, size_t>>{{TestMode::Empty, 1},
                                                              {TestMode::Empty, 2},
                                                              {TestMode::DirectSound3DEax, 1},
                                                              {TestMode::DirectSound3DEax, 2}}));
    // The sound mode's samples are taken while its sources play, after the set-up.
    ASSERT_EQ(deviceCallsThen.size(), 4u);
    EXPECT_EQ(deviceCallsThen[2], deviceCallsThen[3]);
    EXPECT_EQ(deviceCallsThen[3], "Play");
}

TEST_F(RunTest, SuspendAndResumeFailuresAreLoggedAndIgnored) {
    motion.failSuspend = true;
    motion.failResume = true;
    ASSERT_EQ(run(settingsWith(1, 0, 0, 0)), 1);
    const std::string text = log();
    EXPECT_NE(text.find("Test0 - Empty\r\nSuspend Failed\r\n"), std::string::npos);
    EXPECT_NE(text.find("Resume Failed\r\nTest1\r\n"), std::string::npos);
}

TEST_F(RunTest, BatchPassSavesUnderBatchNameWithoutBeeps) {
    ASSERT_EQ(run(settingsWith(1, 0, 0, 0), true), 1);
    EXPECT_TRUE(fileExists(kBatchFile));
    EXPECT_FALSE(fileExists(kSingleFile));
    EXPECT_TRUE(host.beeps.empty());
}

TEST_F(RunTest, ExternalWaveIsPassedToSourcesAndRecorded) {
    ASSERT_EQ(run(settingsWith(1, 0, 0, 0), false, true), 1);
    EXPECT_EQ(device.calls[1], "Create 16 44100 0 1");
    EXPECT_NE(readFile(kSingleFile).find("<Wave>Using external wave file</Wave>"),
              std::string::npos);
}

TEST_F(RunTest, SampleCountFollowsTheDuration) {
    struct Case {
        int seconds;
        size_t samples;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{3, 6}, Case{-5, 1}}) {
        SCOPED_TRACE(c.seconds);
        std::filesystem::remove(kSingleFile);
        ASSERT_EQ(run(settingsWith(1, 0, 0, 0, 16, c.seconds)), 1);
        EXPECT_EQ(count(readFile(kSingleFile), "<Result>"), 2 * c.samples);
    }
}

TEST_F(RunTest, LongRunKeepsEverySample) {
    // 600 s gives 1200 samples per measurement, more than a fixed 1024-value store holds.
    ASSERT_EQ(run(settingsWith(1, 0, 0, 0, 16, 600)), 1);
    EXPECT_EQ(count(readFile(kSingleFile), "<Result>"), 2400u);
}

TEST_F(RunTest, EffectiveSourceCounts) {
    struct Case {
        int32_t buffers;
        uint32_t voices;
        uint32_t buffers3d;
        int32_t mode;
        uint32_t expected;
    };
    const Case cases[] = {
        {200, 255, 8, sound::kMode2D, 128},        // 2D: the 128 cap
        {16, 255, 8, sound::kMode3DHardware, 8},   // hardware: capped by the device
        {8, 255, 8, sound::kMode3DHardware, 8},    // equal counts take the device's value
        {16, 255, 8, sound::kModeEax, 8},          // EAX: like hardware
        {16, 255, 8, sound::kMode3DSoftware, 16},  // software: the 3D buffers do not apply
        {0, 255, 8, sound::kMode2D, 0},            // typed values are not range-checked
        {-1, 255, 128, sound::kMode2D, 128},
        {-1, 255, 4, sound::kMode3DHardware, 4},
        {4, 255, 0, sound::kModeEax, 0},
        // One pool of voices: flat and software 3D sources are capped by it too.
        {16, 4, 4, sound::kMode2D, 4},
        {16, 4, 4, sound::kMode3DSoftware, 4},
        {4, 4, 4, sound::kMode2D, 4},
        {3, 4, 4, sound::kMode3DSoftware, 3},
        {16, 0, 0, sound::kMode2D, 0},
        {-1, 4, 128, sound::kMode3DSoftware, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::effectiveSourceCount(c.buffers, c.voices, c.buffers3d, c.mode),
                  c.expected)
            << c.buffers << " buffers, " << c.voices << " voices, buffers3d " << c.buffers3d
            << ", mode " << c.mode;
    }
}

TEST_F(RunTest, DurationsNeverWrapNegative) {
    EXPECT_EQ(engine::durationMsOf(120), 120000u);
    EXPECT_EQ(engine::durationMsOf(0), 0u);
    EXPECT_EQ(engine::durationMsOf(-1), 0u);
    EXPECT_EQ(engine::durationMsOf(2147483647), 2147483647000u);
    EXPECT_EQ(engine::samplesFor(0), 1u);
    EXPECT_EQ(engine::samplesFor(120000), 240u);
    EXPECT_EQ(engine::samplesFor(1200), 3u);
}

TEST_F(RunTest, HugeDurationSamplesIntoABoundedStore) {
    // A typed duration whose milliseconds overflow 32 bits: the store is capped rather than
    // sized for 68 years; sampling stops when it is full.
    std::vector<float> store(3);
    platform::Platform& p = platform;
    engine::PerfTimer timer(p);
    engine::CpuLoadMeter meter(p, counter);
    ASSERT_TRUE(meter.start());
    timer.startCountdown(engine::durationMsOf(2147483647));
    EXPECT_EQ(engine::sampleSeries(p, meter, timer, store), 3u);
}

TEST_F(RunTest, OddSettingsNeitherCrashNorWrap) {
    BenchSettings s = settingsWith(1, 1, 1, 1, 0, 1);
    s.sampleRate = 0;
    ASSERT_EQ(run(s), 1);
    EXPECT_EQ(device.calls[0], "Prepare 0 0 0");
    EXPECT_EQ(device.calls[1], "Create 0 0 0 0");
}

// On the virtual clock a run with one-second measurements goes: calibration to 1000 ms, the
// idle baseline's warm-up to 3000 ms and its samples at 3000 and 3500 ms, then each sound mode
// 3000 ms later than the one before (warm-up ends at 6000, 9000, ...).
TEST_F(RunTest, StopDuringTheIdleBaselineEndsTheRunUnsaved) {
    platform.stopAtMs = 3400;  // seen after the sleep that follows the first sample
    EXPECT_EQ(run(settingsWith(1, 1, 1, 1)), engine::kRunStopped);
    // The failure exit, with the motion thread running again for its end at shutdown.
    EXPECT_EQ(log(),
              "Initialize DirectDraw 640x480x32\r\nSet Priority\r\nTest0 - Empty\r\n"
              "Suspend thread : 0\r\nResume thread : 1\r\n");
    EXPECT_EQ(motion.calls, (std::vector<std::string>{"suspend", "resume"}));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(counter.stops, 1u);
    EXPECT_FALSE(counter.counting);
    EXPECT_EQ(host.events, (std::vector<std::string>{"enter", "flush", "leave"}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
    EXPECT_EQ(platform.timerPeriods, 0);
}

TEST_F(RunTest, StopDuringASoundModeReleasesTheDeviceAndSavesNothing) {
    struct Case {
        uint64_t stopAtMs;
        const char* lastLine;  // of the log
        size_t calls;          // the device calls made, each mode Prepare to Release
    };
    const Case cases[] = {
        {5000, "Allocating fixed buffers count: 16\r\n", 5},   // the 2D mode's warm-up
        {9600, "Allocating fixed buffers count: 16\r\n", 10},  // 3D software, between samples
        // In the last interval of the 3D hardware mode: the mode is dropped all the same.
        {12900, "Allocating fixed buffers count: 8\r\n", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAtMs);
        std::filesystem::remove(kLog);
        platform.nowNs = 0;
        platform.stop = 0;
        platform.stopAtMs = c.stopAtMs;
        device.calls.clear();
        counter.stops = 0;
        EXPECT_EQ(run(settingsWith(1, 1, 1, 1)), engine::kRunStopped);
        const std::string text = log();
        EXPECT_EQ(text.substr(text.size() - std::string(c.lastLine).size()), c.lastLine);
        EXPECT_EQ(device.calls.size(), c.calls);
        EXPECT_EQ(device.calls.back(), "Release");
        EXPECT_EQ(counter.stops, 1u);
        EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
    }
    EXPECT_TRUE(host.beeps.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RunTest, EverySampleOfEveryModeAsksWhetherTheDeviceIsThere) {
    // Two samples per measurement; the idle baseline has no device to ask.
    ASSERT_EQ(run(settingsWith(1, 1, 1, 1)), 1);
    EXPECT_EQ(device.checks, 8);
}

TEST_F(RunTest, ADeviceLostDuringAModeFailsTheRunUnsaved) {
    struct Case {
        int lostAtCheck;  // two checks per mode, one at each sample
        size_t calls;     // the device calls made, each mode Prepare to Release
        const char* lastTest;
    };
    const Case cases[] = {
        {1, 5, "Test1\r\n"},   // the first sample of the first mode, after its warm-up
        {4, 10, "Test2\r\n"},  // the last sample of a mode that another one follows
        {8, 20, "Test4\r\n"},  // the last sample of the last mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lostAtCheck);
        std::filesystem::remove(kLog);
        platform.nowNs = 0;
        device.calls.clear();
        device.checks = 0;
        device.lostAtCheck = c.lostAtCheck;
        counter.stops = 0;
        host.events.clear();
        EXPECT_EQ(run(settingsWith(1, 1, 1, 1)), engine::kRunDeviceLost);
        const std::string text = log();
        const std::string lost =
            "ERROR: Device 0 Fake Card (fake.drv): the device was lost during the measurement\r\n";
        EXPECT_EQ(text.substr(text.size() - lost.size()), lost);
        EXPECT_EQ(count(text, "Test"), static_cast<size_t>(c.lostAtCheck + 1) / 2 + 1);
        EXPECT_NE(text.find(c.lastTest), std::string::npos);
        EXPECT_EQ(text.find("Restore"), std::string::npos);
        // Nothing more is asked of a lost device: it is stopped and released at once.
        EXPECT_EQ(device.checks, c.lostAtCheck);
        EXPECT_EQ(device.calls.size(), c.calls);
        EXPECT_EQ(device.calls.back(), "Release");
        EXPECT_EQ(counter.stops, 1u);
        EXPECT_EQ(host.events, (std::vector<std::string>{"enter", "flush", "leave"}));
        EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
    }
    EXPECT_TRUE(host.beeps.empty());
}

TEST_F(RunTest, AStopOutweighsALossSeenAtTheSameSample) {
    // A check cut short by the stop answers that the device is lost; the stop is what ended it.
    device.lostAtCheck = 2;
    device.stopWhenLost = &platform.stop;
    EXPECT_EQ(run(settingsWith(1, 0, 0, 0)), engine::kRunStopped);
    EXPECT_EQ(log().find("lost"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
}

TEST_F(RunTest, AStopIsSeenOnlyAfterAWholeSampleInterval) {
    // Samples at 0, 500, 1000 ms...; the stop request falls in one of the sleeps after them.
    struct Case {
        uint64_t stopAtMs;
        size_t samples;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{500, 1}, Case{501, 2}, Case{1499, 3}}) {
        SCOPED_TRACE(c.stopAtMs);
        platform.nowNs = 0;
        platform.stop = c.stopAtMs == 0 ? 2 : 0;
        platform.stopAtMs = c.stopAtMs;
        std::vector<float> store(100);
        platform::Platform& p = platform;
        engine::PerfTimer timer(p);
        engine::CpuLoadMeter meter(p, counter);
        ASSERT_TRUE(meter.start());
        platform.nowNs = 0;
        timer.startCountdown(10000);
        EXPECT_EQ(engine::sampleSeries(p, meter, timer, store, nullptr, &platform.stop), c.samples);
        meter.stop();
    }
}

class BatchTest : public RunTest {
protected:
    int32_t batch(const BenchSettings& s) { return engine::runBatch(ctx, s, false); }
};

TEST_F(BatchTest, FivePassesWithTheDeviceMaximumLast) {
    device.list.entries[0].buffers3d = 4;
    ASSERT_EQ(batch(settingsWith(1, 1, 1, 0)), 1);
    std::vector<std::string> creates;
    for (const auto& call : device.calls) {
        if (call.rfind("Create", 0) == 0) creates.push_back(call);
    }
    // 3D software never runs in a batch; hardware is capped at the device's 4.
    EXPECT_EQ(creates, (std::vector<std::string>{"Create 8 44100 0 0", "Create 4 44100 2 0",
                                                 "Create 16 44100 0 0", "Create 4 44100 2 0",
                                                 "Create 24 44100 0 0", "Create 4 44100 2 0",
                                                 "Create 32 44100 0 0", "Create 4 44100 2 0",
                                                 "Create 4 44100 0 0", "Create 4 44100 2 0"}));
    const std::string text = log();
    EXPECT_EQ(text.rfind("BATCH: START\r\n\nBatch: 8 Buffers\r\nInitialize DirectDraw", 0), 0u);
    for (const char* pass : {"\nBatch: 16 Buffers\r\n", "\nBatch: 24 Buffers\r\n",
                             "\nBatch: 32 Buffers\r\n", "\nBatch: 4 Buffers\r\n"}) {
        EXPECT_NE(text.find(std::string("Restore DirectDraw\r\n") + pass), std::string::npos)
            << pass;
    }
    EXPECT_EQ(text.substr(text.size() - 13), "BATCH: END.\r\n");
    EXPECT_EQ(host.beeps, (std::vector<RecordedBeep>{{1000, 1}, {500, 5}}));
    // All five passes saved within the same virtual second: the last replaced the others.
    EXPECT_TRUE(fileExists(kBatchFile));
    EXPECT_EQ(counter.calibrations, 5u);
}

// A device of few voices plays each pass with as many as it has, and the pass says so.
TEST_F(BatchTest, PassesAreCappedAtTheDeviceVoices) {
    device.list.entries[0].buffers = 4;
    device.list.entries[0].buffers3d = 4;
    ASSERT_EQ(batch(settingsWith(1, 0, 1, 0)), 1);
    std::vector<std::string> creates;
    for (const auto& call : device.calls) {
        if (call.rfind("Create", 0) == 0) creates.push_back(call);
    }
    std::vector<std::string> expected;
    for (int pass = 0; pass < 5; ++pass) {
        expected.insert(expected.end(), {"Create 4 44100 0 0", "Create 4 44100 2 0"});
    }
    EXPECT_EQ(creates, expected);
    const std::string text = log();
    EXPECT_EQ(count(text, "\nBatch: 4 Buffers\r\n"), 5u);
    EXPECT_EQ(count(text, "Allocating fixed buffers count: 4\r\n"), 10u);
    EXPECT_EQ(text.find("Batch: 8 Buffers"), std::string::npos);
}

TEST_F(BatchTest, DeviceWithoutHardwareBuffersRunsAnEmptyLastPass) {
    device.list.entries[0].buffers3d = 0;
    ASSERT_EQ(batch(settingsWith(1, 0, 0, 0)), 1);
    EXPECT_EQ(device.calls[device.calls.size() - 4], "Create 0 44100 0 0");
}

TEST_F(BatchTest, OnlySoftwareSelectedLeavesNothingToMeasure) {
    ASSERT_EQ(batch(settingsWith(0, 1, 0, 0)), 1);
    EXPECT_EQ(host.beeps,
              (std::vector<RecordedBeep>{
                  {100, 1}, {100, 1}, {100, 1}, {100, 1}, {100, 1}, {1000, 1}, {500, 5}}));
    EXPECT_EQ(log(),
              "BATCH: START\r\n\nBatch: 8 Buffers\r\n\nBatch: 16 Buffers\r\n\nBatch: 24 Buffers\r\n"
              "\nBatch: 32 Buffers\r\n\nBatch: 8 Buffers\r\nBATCH: END.\r\n");
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
}

TEST_F(BatchTest, StopEndsTheBatchAndKeepsTheFilesOfFinishedPasses) {
    // A pass with only the 2D mode takes 7000 ms: the second one's 2D warm-up ends at 13000.
    platform.stopAtMs = 12000;
    EXPECT_EQ(batch(settingsWith(1, 0, 0, 0)), engine::kRunStopped);
    const std::string text = log();
    EXPECT_EQ(count(text, "Batch:"), 2u);
    EXPECT_EQ(count(text, "Restore DirectDraw"), 1u);
    EXPECT_EQ(text.find("BATCH: END."), std::string::npos);
    EXPECT_NE(readFile(kBatchFile).find("<nBuffers>8</nBuffers>"), std::string::npos);
    EXPECT_TRUE(host.beeps.empty());
    EXPECT_EQ(counter.calibrations, 2u);
}

TEST_F(BatchTest, AStopBeforeTheStartMeasuresNothing) {
    platform.stop = 15;
    EXPECT_EQ(run(settingsWith(1, 1, 1, 1)), engine::kRunStopped);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(batch(settingsWith(1, 0, 0, 0)), engine::kRunStopped);
    EXPECT_EQ(log(), "BATCH: START\r\n");
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(counter.calibrations, 0u);
}

TEST_F(BatchTest, ADeviceLostInAPassEndsTheBatch) {
    device.lostAtCheck = 3;  // the second pass's first sample
    EXPECT_EQ(batch(settingsWith(1, 0, 0, 0)), engine::kRunDeviceLost);
    const std::string text = log();
    EXPECT_EQ(count(text, "Batch:"), 2u);
    EXPECT_EQ(count(text, "the device was lost during the measurement"), 1u);
    EXPECT_EQ(text.find("BATCH: END."), std::string::npos);
    EXPECT_NE(readFile(kBatchFile).find("<nBuffers>8</nBuffers>"), std::string::npos);
    EXPECT_TRUE(host.beeps.empty());
}

TEST_F(BatchTest, FailedPassEndsTheBatch) {
    device.failPrepareForMode = sound::kMode2D;
    EXPECT_EQ(batch(settingsWith(1, 0, 0, 0)), 0);
    const std::string text = log();
    EXPECT_EQ(count(text, "Batch:"), 1u);
    EXPECT_EQ(text.find("BATCH: END."), std::string::npos);
    EXPECT_TRUE(host.beeps.empty());
}

}  // namespace
}  // namespace loadprobe::testing
