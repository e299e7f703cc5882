#pragma once

#include <array>
#include <cstdint>

#include "engine/Texts.h"
#include "sound/SoundMode.h"

namespace loadprobe::engine {

// The five measurements of a run, in run order. The four sound modes reach the sound layer
// as its mode numbers (soundModeNumber).
enum class TestMode : int {
    Empty,
    DirectSound2D,
    DirectSound3DSoftware,
    DirectSound3DHardware,
    DirectSound3DEax
};

inline constexpr int kTestModeCount = 5;

inline constexpr std::array<TestMode, 4> kSoundModes = {
    TestMode::DirectSound2D, TestMode::DirectSound3DSoftware, TestMode::DirectSound3DHardware,
    TestMode::DirectSound3DEax};

inline constexpr const char* modeText(TestMode mode) {
    constexpr std::array<const char*, kTestModeCount> texts = {
        text::kModeEmpty, text::kMode2D, text::kMode3DSoftware, text::kMode3DHardware,
        text::kMode3DEax};
    return texts[static_cast<size_t>(mode)];
}

// The sound layer's mode number of a measurement; -1 for the empty one, which opens no device.
inline constexpr int32_t soundModeNumber(TestMode mode) {
    switch (mode) {
        case TestMode::DirectSound2D:
            return sound::kMode2D;
        case TestMode::DirectSound3DSoftware:
            return sound::kMode3DSoftware;
        case TestMode::DirectSound3DHardware:
            return sound::kMode3DHardware;
        case TestMode::DirectSound3DEax:
            return sound::kModeEax;
        case TestMode::Empty:
            break;
    }
    return -1;
}

// The measurement of a sound layer mode number; any other number is taken as 2D, as the sound
// layer prepares it.
inline constexpr TestMode soundModeOf(int32_t number) {
    for (const TestMode mode : kSoundModes) {
        if (soundModeNumber(mode) == number) return mode;
    }
    return TestMode::DirectSound2D;
}

}  // namespace loadprobe::engine
