#pragma once

// The sound interface over OpenAL Soft, and the tone the host plays for a beep.

#include <cstdint>
#include <memory>

#include "sound/api/SoundApi.h"

namespace loadprobe::sound::openal {

// Lists the default entry, every OpenAL playback device (the system default first) and,
// always last, the software renderer "Software renderer (no output)": an OpenAL Soft loopback
// device mixed in real time by our own thread, for machines without sound hardware. Each entry's
// module is the backend it plays through (PlaybackListing.h), "renderer" for the renderer.
std::unique_ptr<api::SoundSystem> makeOpenAlSoundSystem();

// A sine tone on the default output; blocks for its length. Silent where no output opens.
void playTone(uint32_t frequencyHz, uint32_t durationMs);

}  // namespace loadprobe::sound::openal
