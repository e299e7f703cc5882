#pragma once

// A scriptable stand-in for the test device as a mode measurement drives it: chosen devices,
// chosen results per operation, and a record of every call.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/BenchLog.h"
#include "sound/ModeDevice.h"
#include "sound/SoundMode.h"

namespace loadprobe::testing {

class FakeModeDevice : public sound::ModeDevice {
public:
    sound::DeviceList list;
    int32_t selected = 0;
    std::vector<std::string> calls;  // "Prepare 0 44100 1", "Create 16 44100 1 0", "Play", ...
    int32_t prepareResult = 1;
    int32_t createResult = 1;
    int32_t failPrepareForMode = -1;  // sound::SoundMode whose preparation fails, -1 for none
    engine::BenchLog* log = nullptr;  // when set, each call also writes a marker line
    // Connection checks are counted, not recorded in calls; from the lostAtCheck-th on (from
    // 1; 0 never) the device answers that it is lost.
    int checks = 0;
    int lostAtCheck = 0;
    // When set, raised (SIGINT) by the check that answers lost: a stop that cut the check short.
    std::atomic<int>* stopWhenLost = nullptr;

    // Adds a device with a name and free hardware 3D buffers.
    sound::DeviceInfo& addDevice(const std::string& displayName, uint32_t buffers3d,
                                 bool eax2 = true) {
        sound::DeviceInfo& info = list.entries[static_cast<size_t>(list.count++)];
        info.displayName = displayName;
        info.description = displayName;
        info.buffers = 128;
        info.buffers3d = buffers3d;
        info.minSampleRate = 100;
        info.maxSampleRate = 200000;
        info.haveEAX2 = eax2;
        return info;
    }

    const sound::DeviceList& devices() const override { return list; }
    int32_t currentDevice() const override { return selected; }

    int32_t PrepareDevice(sound::WindowHandle, int32_t device, int32_t rate,
                          int32_t mode) override {
        record("Prepare " + std::to_string(device) + " " + std::to_string(rate) + " " +
               std::to_string(mode));
        if (mode == failPrepareForMode) return 0;
        return prepareResult;
    }
    int32_t CreateSources(uint32_t count, int32_t rate, int32_t kind, bool external) override {
        record("Create " + std::to_string(count) + " " + std::to_string(rate) + " " +
               std::to_string(kind) + " " + std::to_string(external ? 1 : 0));
        return createResult;
    }
    int32_t PlayAll() override {
        record("Play");
        return 1;
    }
    int32_t StopAll() override {
        record("Stop");
        return 1;
    }
    sound::api::Result CheckConnection() override {
        ++checks;
        if (lostAtCheck == 0 || checks < lostAtCheck) return sound::api::kOk;
        if (stopWhenLost) *stopWhenLost = 2;
        return sound::api::kErrBufferLost;
    }
    void ReleaseDevice() override { record("Release"); }

private:
    void record(const std::string& call) {
        calls.push_back(call);
        if (log) log->logLine("[" + call + "]\n");
    }
};

}  // namespace loadprobe::testing
