#pragma once

// Plain records that pass across the sound interface.

#include <array>
#include <cstdint>

namespace loadprobe::sound {

struct Guid {
    std::array<uint8_t, 16> bytes{};
    friend bool operator==(const Guid&, const Guid&) = default;
};

// Capabilities of an output device; 24 unsigned fields, 96 bytes.
struct DeviceCaps {
    uint32_t dwSize = sizeof(DeviceCaps);
    uint32_t dwFlags = 0;
    uint32_t dwMinSecondarySampleRate = 0;
    uint32_t dwMaxSecondarySampleRate = 0;
    uint32_t dwPrimaryBuffers = 0;
    uint32_t dwMaxHwMixingAllBuffers = 0;
    uint32_t dwMaxHwMixingStaticBuffers = 0;
    uint32_t dwMaxHwMixingStreamingBuffers = 0;
    uint32_t dwFreeHwMixingAllBuffers = 0;
    uint32_t dwFreeHwMixingStaticBuffers = 0;
    uint32_t dwFreeHwMixingStreamingBuffers = 0;
    uint32_t dwMaxHw3DAllBuffers = 0;
    uint32_t dwMaxHw3DStaticBuffers = 0;
    uint32_t dwMaxHw3DStreamingBuffers = 0;
    uint32_t dwFreeHw3DAllBuffers = 0;
    uint32_t dwFreeHw3DStaticBuffers = 0;
    uint32_t dwFreeHw3DStreamingBuffers = 0;
    uint32_t dwTotalHwMemBytes = 0;
    uint32_t dwFreeHwMemBytes = 0;
    uint32_t dwMaxContigFreeHwMemBytes = 0;
    uint32_t dwUnlockTransferRateHwBuffers = 0;
    uint32_t dwPlayCpuOverheadSwBuffers = 0;
    uint32_t dwReserved1 = 0;
    uint32_t dwReserved2 = 0;
};
static_assert(sizeof(DeviceCaps) == 96);

// What an open output really does, as its library answers; a figure it cannot give stays 0.
struct OutputInfo {
    uint32_t mixingRate = 0;    // frames per second the device mixes
    uint32_t periodFrames = 0;  // frames it mixes at a time
    uint32_t voices = 0;        // sources it plays at once, whatever their kind
    // Mixed at the pace this program sets (the software renderer), so no clock of its own.
    bool pacedByProgram = false;
};

// The window a device is bound to; opaque to the sound layer.
using WindowHandle = std::uintptr_t;

}  // namespace loadprobe::sound
