#pragma once

#include <cstdint>

namespace loadprobe::engine {

// The user's choices for one run, as the window typed them: no field is range-checked.
struct BenchSettings {
    int32_t device = 0;
    int32_t sampleRate = 44100;
    int32_t test2D = 1;
    int32_t test3DSoftware = 1;
    int32_t test3DHardware = 1;
    int32_t test3DEax = 1;
    int32_t bufferCount = 16;
    int32_t durationSeconds = 120;
};

}  // namespace loadprobe::engine
