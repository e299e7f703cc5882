#pragma once

// The rules a buffer description and a PCM format must follow before any OpenAL object is
// made for them.

#include <cstdint>

#include "sound/api/SoundApi.h"

namespace loadprobe::sound::openal {

inline constexpr uint32_t kMinSecondaryRate = 100;
inline constexpr uint32_t kMaxSecondaryRate = 200000;
inline constexpr uint32_t kMinBufferBytes = 4;
inline constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
inline constexpr uint32_t kDescSize = 36;

api::Result checkPcmFormat(const api::WaveFormat& format);
api::Result checkPrimaryDesc(const api::BufferDesc& desc);
api::Result checkSecondaryDesc(const api::BufferDesc& desc);

}  // namespace loadprobe::sound::openal
