// A run that runs out of memory: whatever step the failed allocation hits, the exception
// leaves the run with everything the run changed undone, for the program to report.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/Run.h"
#include "support/FakeIdleCounter.h"
#include "support/FakeModeDevice.h"
#include "support/FakeMotion.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

// Names the step of the run at which the injected allocation failure fires; each case below
// selects exactly one.
enum class Where { Calibration, IdleBaseline, Sources };

struct ThrowingPlatform : VirtualPlatform {
    bool throwOnWarmUp = false;
    void sleep(uint32_t ms) override {
        // Only a sleep exactly as long as the engine's warm-up throws; every other sleep still
        // advances the virtual clock through the base class.
        if (throwOnWarmUp && ms == engine::kWarmUpMs) throw std::bad_alloc();
        VirtualPlatform::sleep(ms);
    }
};

// Inherits the fake counter's constructors so it can be built on the platform's clock like the
// plain fake.
struct ThrowingCounter : FakeIdleCounter {
    using FakeIdleCounter::FakeIdleCounter;
    bool throwOnCalibrate = false;
    uint32_t calibrate(uint32_t maxIterations, uint32_t maxMs) override {
        // Throws before the base calibration runs, so the failure lands while the run has raised
        // its priority.
        if (throwOnCalibrate) throw std::bad_alloc();
        return FakeIdleCounter::calibrate(maxIterations, maxMs);
    }
};

struct ThrowingDevice : FakeModeDevice {
    bool throwOnCreate = false;
    int32_t CreateSources(uint32_t count, int32_t rate, int32_t kind, bool external) override {
        // The base call records the creation first, so the throw comes after the device already
        // holds sources that the run must release.
        FakeModeDevice::CreateSources(count, rate, kind, external);
        if (throwOnCreate) throw std::bad_alloc();
        return createResult;
    }
};

class RunOutOfMemoryTest : public TempDirTest {};

TEST_F(RunOutOfMemoryTest, EverythingTheRunChangedIsUndoneOnTheWayOut) {
    const struct {
        const char* name;
        Where where;
    } cases[] = {{"calibration at raised priority", Where::Calibration},
                 {"idle baseline, motion suspended", Where::IdleBaseline},
                 {"creating the sources", Where::Sources}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingPlatform platform;
        RecordingHost host;
        engine::BenchLog log{platform};
        ThrowingDevice device;
        device.addDevice("Fake Card (fake.drv)", 8);
        FakeMotion motion;
        ThrowingCounter counter{&platform};
        // Exactly one flag is true per case, so each case fails at a single known step and the
        // others behave normally.
        platform.throwOnWarmUp = c.where == Where::IdleBaseline;
        counter.throwOnCalibrate = c.where == Where::Calibration;
        device.throwOnCreate = c.where == Where::Sources;
        engine::RunContext ctx{platform, host, log, device, motion, counter, "CPU"};

        engine::BenchSettings settings;
        // A one-second measurement keeps each case short on the virtual clock.
        settings.durationSeconds = 1;
        EXPECT_THROW(engine::runBenchmark(ctx, settings, false, false), std::bad_alloc);

        EXPECT_FALSE(host.inTestScreen);
        // The host's last event must be leaving the test screen, so nothing touches the host after
        // it has been restored.
        EXPECT_EQ(host.events.back(), "leave");
        EXPECT_EQ(platform.priorityClass, platform::PriorityClass::Normal);
        EXPECT_EQ(platform.priority, platform::ThreadPriority::Normal);
        EXPECT_EQ(motion.count, 0);  // never left suspended
        EXPECT_FALSE(counter.counting);
        // Checks that the counting threads were joined, not merely that counting was switched off.
        EXPECT_EQ(counter.counterThreads(), 0u);
        EXPECT_TRUE(files().size() <= 1u);  // the run log at most, no results file
    }
}

}  // namespace
}  // namespace loadprobe::testing
