#pragma once

// The canonical 44-byte header of a 16-bit stereo PCM wave file: a RIFF/WAVE form with a
// 16-byte format chunk followed by the data chunk.

#include <array>
#include <cstdint>
#include <string_view>

namespace loadprobe::record {

inline constexpr uint32_t kChannels = 2;
inline constexpr uint32_t kBytesPerFrame = 4;  // two 16-bit samples
inline constexpr uint32_t kHeaderBytes = 44;
// Where the two sizes sit, for patching them once the length is known.
inline constexpr uint64_t kRiffSizeOffset = 4;
inline constexpr uint64_t kDataSizeOffset = 40;
// The RIFF size counts everything after its own field: the 36 header bytes that follow it and
// the data. Its 32 bits cap the data at the largest whole frame count that keeps it in range.
inline constexpr uint64_t kLargestDataBytes =
    (UINT32_MAX - (kHeaderBytes - 8)) / kBytesPerFrame * kBytesPerFrame;

using WaveHeader = std::array<char, kHeaderBytes>;

WaveHeader waveHeader(uint32_t rate, uint32_t dataBytes);

// A size field as it is stored: 32 bits, little-endian.
std::array<char, 4> littleEndian32(uint32_t value);

inline std::string_view bytesOf(const auto& array) {
    return {array.data(), array.size()};
}

}  // namespace loadprobe::record
