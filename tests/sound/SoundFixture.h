#pragma once

// A test device on the fake sound interface, in a fresh working directory (the device looks
// for the test wave file there), with its sleeps recorded instead of slept.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/TestDevice.h"
#include "support/FakeSoundSystem.h"
#include "support/RecordingHost.h"
#include "support/RecordingTextLog.h"
#include "support/TempDir.h"

namespace loadprobe::testing {

class SoundDeviceTest : public TempDirTest {
protected:
    FakeSoundSystem system;
    RecordingTextLog log;
    RecordingHost host;
    std::vector<uint32_t> sleeps;
    std::unique_ptr<sound::TestDevice> device;

    sound::TestDevice& build() {
        device = std::make_unique<sound::TestDevice>(system, log, host,
                                                     [this](uint32_t ms) { sleeps.push_back(ms); });
        return *device;
    }
    // A device list of one plain device, opened for mode.
    sound::TestDevice& prepared(int32_t mode, int32_t rate = 44100) {
        if (system.deviceCount() == 0) system.addDevice("Speakers");
        build();
        EXPECT_EQ(device->PrepareDevice(7, 0, rate, mode), 1) << log.text();
        return *device;
    }
    // What the log received since mark (a length of log.text()).
    std::string logSince(size_t mark) const { return log.text().substr(mark); }
    // Calls to the named method from the nth call on (counting from 1).
    int countFrom(const std::string& name, size_t first) const {
        int n = 0;
        const auto calls = system.calls();
        for (size_t i = first; i < calls.size(); ++i) n += calls[i].name == name;
        return n;
    }
};

}  // namespace loadprobe::testing
