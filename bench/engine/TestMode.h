#pragma once

#include <array>
#include <cstdint>

#include "engine/Texts.h"

namespace loadprobe::engine {

// The five measurements of a run, in run order. The four sound modes reach the sound layer
// as the numbers 0 to 3 (soundModeNumber).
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

inline constexpr int32_t soundModeNumber(TestMode mode) {
    return static_cast<int32_t>(mode) - 1;
}

// The sound mode of a mode number; numbers outside 0..3 are taken as 2D, as the sound layer
// prepares them.
inline constexpr TestMode soundModeOf(int32_t number) {
    return number >= 0 && number <= 3 ? static_cast<TestMode>(number + 1) : TestMode::DirectSound2D;
}

}  // namespace loadprobe::engine
