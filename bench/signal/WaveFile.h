#pragma once

// The test wave file: a RIFF WAVE reader over our own chunk walker, and the load that checks
// the format (mono, PCM, 16 bits) and keeps the samples.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/TextLog.h"
#include "signal/Texts.h"

namespace loadprobe::signal {

inline constexpr const char* kTestWaveFile = text::kTestWaveFile;

// The largest data chunk a load accepts, as its header claims it; a larger claim is refused
// like a failed allocation. What is kept is never more than the file really holds, so a
// claim below the bound costs no more memory than the file's own bytes.
inline constexpr uint32_t kMaxWaveBytes = 256u * 1024 * 1024;

struct WaveData {
    std::vector<uint8_t> samples;  // little-endian 16-bit mono
    uint32_t bytes = 0;            // the bytes kept: the data chunk, or what the file held of it
    uint32_t sampleRate = 0;
    bool loaded = false;
};

// Loads path into wave; false (wave untouched) when the file is missing or refused. Log lines
// go to log, refusals to the host's message boxes.
bool LoadWaveFile(const std::string& path, WaveData& wave, platform::TextLog& log,
                  platform::Host& host);

// The same load over a file image in memory, named name in the log, accepting data chunks
// up to maxBytes.
bool LoadWaveBytes(std::span<const uint8_t> bytes, const std::string& name, WaveData& wave,
                   platform::TextLog& log, platform::Host& host, uint32_t maxBytes = kMaxWaveBytes);

}  // namespace loadprobe::signal
