#pragma once

// One source slot of the test device: a looping secondary buffer with its version-8, 3D and
// property-set interfaces, its format and its start position.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound/SoundMode.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::sound {

inline constexpr size_t kSourceSlots = 128;

struct Position {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    friend bool operator==(const Position&, const Position&) = default;
};

struct SourceBuffer {
    std::unique_ptr<api::SoundBuffer> buffer;
    std::unique_ptr<api::SoundBuffer> buffer8;      // used for lock, play, status and stop
    std::unique_ptr<api::Buffer3D> buffer3D;        // 3D kinds only
    std::unique_ptr<api::PropertySet> propertySet;  // 3D + EAX only; held, never used
    api::WaveFormat format;
    Position position;  // start position, each coordinate in -1..1
};

}  // namespace loadprobe::sound
