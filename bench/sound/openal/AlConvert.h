#pragma once

// The conversions between our interface's units and OpenAL's, in one place so that every call
// that hands a level, a point or a direction to OpenAL converts it alike.

#include <cmath>
#include <cstdint>

namespace loadprobe::sound::openal {

// Volumes come in hundredths of a decibel (millibels): -10000 is -100 dB, silence; 0 is the
// sound as recorded. Nothing louder is offered.
inline constexpr int32_t kMinVolume = -10000;
inline constexpr int32_t kMaxVolume = 0;

inline bool validVolume(int32_t millibels) {
    return millibels >= kMinVolume && millibels <= kMaxVolume;
}

// OpenAL's linear gain for a level in millibels.
inline float gainOfMillibels(float millibels) {
    return std::pow(10.0f, millibels / 2000.0f);
}

struct AlVector {
    float x;
    float y;
    float z;
};

// Our coordinates are left-handed, OpenAL's right-handed: z changes sign.
constexpr AlVector toAlVector(float x, float y, float z) {
    return {x, y, -z};
}

inline bool allFinite(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Deferred settings (1) have no commit call in our interface, so they apply at once like
// immediate ones (0); any other value is refused.
constexpr bool validApply(uint32_t apply) {
    return apply <= 1;
}

}  // namespace loadprobe::sound::openal
