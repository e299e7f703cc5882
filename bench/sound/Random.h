#pragma once

// The random numbers of the source positions and the motion: a linear congruential generator
// with one state per thread, each starting at 1 and never seeded, so that every program start
// repeats the same positions and paths.

#include <cstdint>

namespace loadprobe::sound {

inline constexpr int32_t kRandomMax = 0x7FFF;
// 1 / 32767 as the 32-bit float the positions are computed with.
inline constexpr float kRandomScale = 3.0518509e-05f;

// Next value of the calling thread's generator, 0..32767.
int32_t NextRandom();

// r scaled to -1..1.
inline float RandomUnitSigned() {
    return static_cast<float>(NextRandom()) * kRandomScale * 2.0f - 1.0f;
}

}  // namespace loadprobe::sound
