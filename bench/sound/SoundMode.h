#pragma once

// The numbers the sound layer takes a mode and a source kind as. They are fixed: the run log's
// mode words are indexed by them, and a run passes them on as plain numbers.

#include <cstdint>

namespace loadprobe::sound {

// The four modes a device is prepared for. Any other number is prepared like 2D, with no mode
// word in the log.
enum SoundMode : int32_t {
    kMode2D = 0,
    kMode3DSoftware = 1,
    kMode3DHardware = 2,
    kModeEax = 3,
};

inline constexpr int32_t kSoundModeCount = 4;

// Source kinds 0..3 are the sound modes; this one more kind, 3D in hardware, is made only by the
// transfer-rate test.
inline constexpr int32_t kKindTransferHardware = 4;

inline constexpr bool isSoundMode(int32_t number) {
    return number >= kMode2D && number <= kModeEax;
}

inline constexpr bool is3DMode(int32_t number) {
    return number >= kMode3DSoftware && number <= kModeEax;
}

}  // namespace loadprobe::sound
