#include "sound/openal/DeviceGuid.h"

#include <cstdint>

namespace loadprobe::sound::openal {

namespace {

// 64-bit FNV-1a, run twice from different starting values to fill 16 bytes.
uint64_t fnv1a(std::string_view text, uint64_t hash) {
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The kind prefix keeps a playback device from ever sharing the renderer's identifier.
Guid hashedGuid(std::string_view kind, std::string_view name) {
    uint64_t halves[2] = {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull};
    Guid guid;
    for (int half = 0; half < 2; ++half) {
        uint64_t h = fnv1a(name, fnv1a(kind, halves[half]));
        for (int i = 0; i < 8; ++i) guid.bytes[8 * half + i] = static_cast<uint8_t>(h >> (8 * i));
    }
    // Marked as a name-based identifier of the RFC 4122 variant: never all zero.
    guid.bytes[7] = static_cast<uint8_t>((guid.bytes[7] & 0x0F) | 0x50);
    guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

}  // namespace

Guid guidForPlaybackDevice(std::string_view name) {
    return hashedGuid("playback:", name);
}

Guid guidForSink(std::string_view sinkName) {
    return hashedGuid("sink:", sinkName);
}

Guid softwareRendererGuid() {
    return hashedGuid("renderer:", "software");
}

}  // namespace loadprobe::sound::openal
