#pragma once

// Reads a wave file's bytes back field by field, so the tests check what is on the disk rather
// than what the recording thinks it wrote.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace loadprobe::record::test {

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t number32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    }
    return value;
}

inline uint16_t number16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                                 static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

struct Wave {
    std::string riff, wave, fmt, dataTag;
    uint32_t riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    uint16_t tag = 0, channels = 0, block = 0, bits = 0;
    std::vector<int16_t> samples;  // interleaved left, right
};

// The fields of a canonical 44-byte header and the samples after it.
inline Wave parseWave(const std::string& bytes) {
    Wave w;
    if (bytes.size() < 44) return w;
    w.riff = bytes.substr(0, 4);
    w.riffSize = number32(bytes, 4);
    w.wave = bytes.substr(8, 4);
    w.fmt = bytes.substr(12, 4);
    w.fmtSize = number32(bytes, 16);
    w.tag = number16(bytes, 20);
    w.channels = number16(bytes, 22);
    w.rate = number32(bytes, 24);
    w.byteRate = number32(bytes, 28);
    w.block = number16(bytes, 32);
    w.bits = number16(bytes, 34);
    w.dataTag = bytes.substr(36, 4);
    w.dataSize = number32(bytes, 40);
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
        w.samples.push_back(static_cast<int16_t>(number16(bytes, at)));
    }
    return w;
}

// Interleaved stereo frames whose left channel counts up from `first` and whose right channel
// is the left negated, so a swapped, lost or repeated frame shows.
inline std::vector<int16_t> countingFrames(size_t frames, int16_t first = 0) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(first + static_cast<int16_t>(i));
        samples.push_back(value);
        samples.push_back(static_cast<int16_t>(-value));
    }
    return samples;
}

}  // namespace loadprobe::record::test
