#pragma once

// The command line of loadscope-cli.

#include <optional>
#include <string>
#include <vector>

namespace loadscope::cli {

enum class Command { Load, Help, Version };

struct CliOptions {
    Command command = Command::Load;
    std::string file;
    std::optional<int> plotColumn;  // grid column whose set is drawn, 1 for the first set
    std::string plotFile;
    bool verbose = false;  // Qt's notices reach standard error
};

struct ParseResult {
    std::optional<CliOptions> options;
    std::string error;  // one line, when options is empty
};

ParseResult parseArguments(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace loadscope::cli
