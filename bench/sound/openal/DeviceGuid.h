#pragma once

// Stable device identifiers: the same device name gives the same GUID in every run, so a
// device chosen once is found again. Never the null GUID, which stands for the default entry.

#include <string_view>

#include "sound/api/Types.h"

namespace loadprobe::sound::openal {

Guid guidForPlaybackDevice(std::string_view name);
Guid softwareRendererGuid();

}  // namespace loadprobe::sound::openal
