#pragma once

// The command line of loadprobe-cli.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/BenchSettings.h"

namespace loadprobe::cli {

enum class Command { Run, ListDevices, Report, Help, Version };

struct CliOptions {
    Command command = Command::Run;
    engine::BenchSettings settings;  // the window's defaults until an option says otherwise
    bool modesGiven = false;         // --modes was given; else the device's default modes
    bool batch = false;
    bool useExternalWave = false;
    bool verbose = false;         // the sound libraries' own messages reach standard error
    bool allowClockless = false;  // measure on an output that runs faster than real time
    std::string deviceName;       // --device given as a name; settings.device is then unused
    std::string reportFile;
    std::string recordFile;  // --record: the software renderer's output of the run, as WAV
};

struct ParseResult {
    std::optional<CliOptions> options;
    std::string error;  // one line, when options is empty
};

// The longest measurement time per mode that --time takes: a day.
inline constexpr int32_t kMaxSeconds = 86400;

ParseResult parseArguments(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace loadprobe::cli
