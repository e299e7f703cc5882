#pragma once

// The internal test signal: a fixed block of 16-bit mono samples computed from i AND j.

#include <cstdint>
#include <vector>

namespace loadprobe::signal {

inline constexpr uint32_t kPatternBytes = 262144;

std::vector<uint8_t> GenerateSynthPattern();

}  // namespace loadprobe::signal
