#include "signal/SynthPattern.h"

#include <cstddef>

namespace loadprobe::signal {

std::vector<uint8_t> GenerateSynthPattern() {
    std::vector<uint8_t> pattern(kPatternBytes);
    // Word i + 256 j holds v, v, v, 0 with v = i AND j: little-endian, that is v + 256 v +
    // 65536 v, which plays as the 16-bit samples 257 v and v.
    for (uint32_t j = 0; j < 256; ++j) {
        for (uint32_t i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i & j);
            const std::size_t at = 4 * (i + 256 * j);
            pattern[at] = v;
            pattern[at + 1] = v;
            pattern[at + 2] = v;
            pattern[at + 3] = 0;
        }
    }
    return pattern;
}

}  // namespace loadprobe::signal
