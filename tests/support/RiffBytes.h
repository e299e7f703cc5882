#pragma once

// Builds RIFF file images byte by byte for tests: chunks with true or claimed sizes, wave
// format chunks, and the file written to disk.

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace loadprobe::testing {

inline std::string le16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// An id and a size, nothing else: for sizes that lie.
inline std::string chunkHeader(std::string_view id, uint32_t size) {
    return std::string(id) + le32(size);
}

// A well-formed chunk: header, data, and the pad byte after odd-sized data.
inline std::string chunk(std::string_view id, std::string_view data) {
    std::string bytes = chunkHeader(id, static_cast<uint32_t>(data.size())) + std::string(data);
    if (data.size() % 2 != 0) bytes += '\0';
    return bytes;
}

// A RIFF (or LIST) chunk of form around body, its size counting form and body.
inline std::string riff(std::string_view form, std::string_view body,
                        std::string_view id = "RIFF") {
    return chunkHeader(id, static_cast<uint32_t>(4 + body.size())) + std::string(form) +
           std::string(body);
}

struct WaveFmt {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 44100;
    uint16_t bits = 16;
};

// The 16 bytes of a format chunk's data, block align and byte rate derived.
inline std::string fmtData(const WaveFmt& f) {
    const auto align = static_cast<uint16_t>(f.channels * ((f.bits + 7) / 8));
    return le16(f.formatTag) + le16(f.channels) + le32(f.sampleRate) + le32(f.sampleRate * align) +
           le16(align) + le16(f.bits);
}

inline std::string fmtChunk(const WaveFmt& f) {
    return chunk("fmt ", fmtData(f));
}

// A plain wave file: format, then data.
inline std::string waveFile(const WaveFmt& f, std::string_view samples) {
    return riff("WAVE", fmtChunk(f) + chunk("data", samples));
}

inline std::span<const uint8_t> bytesOf(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace loadprobe::testing
