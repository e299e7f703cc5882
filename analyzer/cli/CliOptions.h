#pragma once

// The command line of loadscope-cli.

#include <optional>
#include <string>
#include <vector>

#include "compare/TableFormat.h"

namespace loadscope::cli {

enum class Command { Load, Compare, Help, Version };

struct CliOptions {
    Command command = Command::Load;
    std::string file;
    std::optional<int> plotColumn;  // grid column whose set is drawn, 1 for the first set
    std::string plotFile;
    bool verbose = false;  // Qt's notices reach standard error

    // --compare
    std::vector<std::string> compareFiles;
    compare::TableFormat tableFormat = compare::TableFormat::Tsv;
    std::optional<std::string> scalingPlotFile;
    bool netLoad = false;  // the scaling chart shows the load above the idle baseline

    // Whether a picture is drawn, which takes a QApplication.
    bool drawsPicture() const { return plotColumn.has_value() || scalingPlotFile.has_value(); }
};

struct ParseResult {
    std::optional<CliOptions> options;
    std::string error;  // one line, when options is empty
};

ParseResult parseArguments(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace loadscope::cli
