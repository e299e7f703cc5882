#pragma once

// Stable device identifiers: the same device name gives the same GUID in every run, so a
// device chosen once is found again. Never the null GUID, which stands for the default entry.

#include <string_view>

#include "sound/api/Types.h"

namespace loadprobe::sound::openal {

// A device known only by OpenAL Soft's name for it.
Guid guidForPlaybackDevice(std::string_view name);
// A PulseAudio sink, by the server's name for it (not its description, which two sinks may
// share, nor OpenAL Soft's name, which follows the default sink).
Guid guidForSink(std::string_view sinkName);
Guid softwareRendererGuid();

}  // namespace loadprobe::sound::openal
