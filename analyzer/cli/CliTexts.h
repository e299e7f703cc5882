#pragma once

// What loadscope-cli itself says, on standard error, besides the analyzer's own texts.

namespace loadscope::cli {

inline constexpr const char* kProgram = "loadscope-cli: ";
inline constexpr const char* kCannotWriteOutput = "cannot write to standard output";
inline constexpr const char* kCannotWritePlot = "cannot write ";
inline constexpr const char* kCannotEncodePlot = "the picture could not be encoded as PNG";
inline constexpr const char* kNothingToPlot = ": not written, no FILE could be loaded";

}  // namespace loadscope::cli
