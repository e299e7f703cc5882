#pragma once

// The 26 classic reverb environments, numbered as the EAX environment property numbers them
// (0 generic .. 25 psychotic).

#include <AL/efx-presets.h>

#include <cstdint>

#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

inline constexpr uint32_t kEnvironmentCount = 26;

// Null for a number outside 0..25.
const EFXEAXREVERBPROPERTIES* classicEnvironment(uint32_t number);

}  // namespace loadprobe::sound::openal
