// The shares of the processors beside each set: from the set's first sample to its last, per
// mode, and "-" wherever a share was not measured.

#include <gtest/gtest.h>

#include "cli/SetShares.h"
#include "support/ScriptedShareReadings.h"

namespace loadprobe::cli {
namespace {

using engine::TestMode;
using testing::ScriptedShareReadings;

constexpr uint64_t kSecond = 1000000000;

TEST(SetShares, TimeFromTheFirstSampleToTheLastOverTheWallTimeOfAllProcessors) {
    ScriptedShareReadings script;
    SetShares shares(script.readings(2));
    // Before the first sample (the warm-up) nothing counts.
    script.wallNs = 5 * kSecond;
    script.ownNs = 3 * kSecond;
    script.serverNs = 7 * kSecond;
    shares.mark(TestMode::DirectSound2D, 1);
    script.wallNs += kSecond / 2;
    script.ownNs = *script.ownNs + kSecond / 10;
    shares.mark(TestMode::DirectSound2D, 2);
    // Four seconds of two processors: 0.5 s is 6.25 %, 0.04 s is 0.5 %.
    script.wallNs = 9 * kSecond;
    script.ownNs = 3 * kSecond + kSecond / 2;
    script.serverNs = 7 * kSecond + kSecond / 25;
    shares.mark(TestMode::DirectSound2D, 3);
    EXPECT_EQ(shares.columns(TestMode::DirectSound2D), "\t6.25\t0.50");
    EXPECT_EQ(shares.columns(TestMode::Empty), "\t-\t-");
    EXPECT_EQ(shares.serverFailure(), "");

    // The next set of the mode (a batch's next pass) starts anew at its first sample.
    script.wallNs = 20 * kSecond;
    shares.mark(TestMode::DirectSound2D, 1);
    script.wallNs = 21 * kSecond;
    script.ownNs = *script.ownNs + 2 * kSecond;
    script.serverNs = *script.serverNs;
    shares.mark(TestMode::DirectSound2D, 2);
    EXPECT_EQ(shares.columns(TestMode::DirectSound2D), "\t100.00\t0.00");
}

TEST(SetShares, WhatWasNotMeasuredSaysSo) {
    ScriptedShareReadings script;
    {
        // One sample spans no time.
        SetShares shares(script.readings(1));
        script.wallNs = kSecond;
        shares.mark(TestMode::Empty, 1);
        EXPECT_EQ(shares.columns(TestMode::Empty), "\t-\t-");
    }
    {
        // No server to measure: never 0.00.
        SetShares shares(script.readings(1, false));
        script.wallNs = kSecond;
        shares.mark(TestMode::Empty, 1);
        script.wallNs = 2 * kSecond;
        script.ownNs = kSecond / 4;
        shares.mark(TestMode::Empty, 2);
        EXPECT_EQ(shares.columns(TestMode::Empty), "\t25.00\t-");
    }
    {
        // The server's processes went away during the set; the benchmark's time could not be
        // read at its start.
        SetShares shares(script.readings(1));
        script.wallNs = kSecond;
        script.ownNs.reset();
        script.serverNs = 0;
        shares.mark(TestMode::DirectSound3DEax, 1);
        script.wallNs = 2 * kSecond;
        script.ownNs = kSecond / 4;
        script.serverNs.reset();
        script.serverWhy = "process 77 is gone";
        shares.mark(TestMode::DirectSound3DEax, 2);
        script.serverWhy = "process 78 is gone";
        shares.mark(TestMode::DirectSound3DEax, 3);
        EXPECT_EQ(shares.columns(TestMode::DirectSound3DEax), "\t-\t-");
        EXPECT_EQ(shares.serverFailure(), "process 77 is gone");
    }
    {
        // Without a clock nothing is measured.
        SetShares shares({});
        shares.mark(TestMode::Empty, 1);
        shares.mark(TestMode::Empty, 2);
        EXPECT_EQ(shares.columns(TestMode::Empty), "\t-\t-");
    }
}

}  // namespace
}  // namespace loadprobe::cli
