#pragma once

// The format a device mixes into: its rate, channels and sample size.

#include <cstdint>

namespace loadprobe::sound::openal {

struct OutputFormat {
    uint32_t rate = 44100;
    uint16_t channels = 2;
    uint16_t bits = 16;  // 8 (unsigned) or 16 (signed) per sample

    uint32_t frameBytes() const { return channels * (bits / 8u); }
};

}  // namespace loadprobe::sound::openal
