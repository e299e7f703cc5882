#pragma once

// The table of output devices found at start-up; read-only afterwards.

#include <array>
#include <cstdint>
#include <string>

#include "sound/api/Types.h"

namespace loadprobe::sound {

inline constexpr int kMaxDevices = 32;
inline constexpr uint32_t kMaxBuffers = 128;

struct DeviceInfo {
    Guid guid;
    std::string displayName;  // "description (module)", at most 255 characters
    std::string description;  // at most 255 characters
    std::string module;       // the module (backend) the device is reached through
    uint32_t buffers = 0;     // free hardware mixing buffers, at most 128
    uint32_t buffers3d = 0;   // free hardware 3D buffers, at most 128
    uint32_t minSampleRate = 0;
    uint32_t maxSampleRate = 0;
    bool haveEAX1 = false;
    bool haveEAX2 = false;
    bool haveEAX3 = false;
    bool haveEAX4 = false;
    DeviceCaps caps;
    OutputInfo output;  // as the device runs when opened with nothing asked of it
};

struct DeviceList {
    std::array<DeviceInfo, kMaxDevices> entries;
    int32_t count = 0;  // 0..32, or -1 after the enumeration broke down

    // The entry for an index, or nullptr when the index names no listed device.
    const DeviceInfo* find(int32_t index) const {
        if (index < 0 || index >= count || index >= kMaxDevices) return nullptr;
        return &entries[static_cast<size_t>(index)];
    }
};

}  // namespace loadprobe::sound
