#pragma once

// The test wave file: a RIFF WAVE reader over our own chunk walker, and the load that checks
// the format (mono, PCM, 16 bits) and keeps the samples.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/TextLog.h"

namespace loadprobe::signal {

inline constexpr const char* kTestWaveFile = "vestreltestfile.wav";

struct WaveData {
    std::vector<uint8_t> samples;  // little-endian 16-bit mono
    uint32_t bytes = 0;
    uint32_t sampleRate = 0;
    bool loaded = false;
};

// Loads path into wave; false (wave untouched) when the file is missing or refused. Log lines
// go to log, refusals to the host's message boxes.
bool LoadWaveFile(const std::string& path, WaveData& wave, platform::TextLog& log,
                  platform::Host& host);

}  // namespace loadprobe::signal
