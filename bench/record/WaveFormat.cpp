/*
 * Builds the 44-byte wave header field by field. HeaderBuilder copies four-character tags and
 * little-endian numbers at a running offset into a zeroed array. waveHeader lays out the RIFF
 * size, WAVE, the fmt chunk and the data size in the order a reader expects them.
 */
#include "record/WaveFormat.h"

#include <algorithm>

namespace loadprobe::record {
namespace {

constexpr uint32_t kFormatChunkBytes = 16;
constexpr uint16_t kPcmTag = 1;
constexpr uint16_t kBitsPerSample = 16;

class HeaderBuilder {
public:
    void text(std::string_view fourCharacters) {
        std::copy(fourCharacters.begin(), fourCharacters.end(), header_.begin() + at_);
        at_ += fourCharacters.size();
    }
    void number32(uint32_t value) {
        const auto bytes = littleEndian32(value);
        std::copy(bytes.begin(), bytes.end(), header_.begin() + at_);
        at_ += bytes.size();
    }
    void number16(uint16_t value) {
        header_[at_++] = static_cast<char>(value & 0xFF);
        header_[at_++] = static_cast<char>(value >> 8);
    }
    const WaveHeader& header() const { return header_; }

private:
    WaveHeader header_{};
    size_t at_ = 0;
};

}  // namespace

std::array<char, 4> littleEndian32(uint32_t value) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

WaveHeader waveHeader(uint32_t rate, uint32_t dataBytes) {
    HeaderBuilder out;
    out.text("RIFF");
    // Counts from just after this field, 44 - 8 = 36 header bytes plus the data: 4000 data bytes
    // give 4036.
    out.number32(kHeaderBytes - 8 + dataBytes);
    out.text("WAVE");
    out.text("fmt ");
    out.number32(kFormatChunkBytes);
    out.number16(kPcmTag);
    out.number16(static_cast<uint16_t>(kChannels));
    out.number32(rate);
    // Byte rate: at 44100 Hz this is 44100 * 4 = 176400.
    out.number32(rate * kBytesPerFrame);
    out.number16(static_cast<uint16_t>(kBytesPerFrame));
    out.number16(kBitsPerSample);
    out.text("data");
    out.number32(dataBytes);
    return out.header();
}

}  // namespace loadprobe::record
