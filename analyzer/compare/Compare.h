#pragma once

// The comparison of results files: each file is read and analysed on its own, as the window
// does, and becomes one row per set. Only one file's document is in memory at a time.

#include <stdexcept>
#include <string>
#include <vector>

#include "Stat/Stat.h"
#include "compare/CompareRow.h"

namespace loadscope::compare {

// The reason for a path where there is nothing at all (the reader's own reasons and the
// window's kFormatError are the others).
inline constexpr const char* kNoSuchFile = "no such file";

// A file that cannot be compared; what() says why, to follow the file's name.
struct CompareError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the results file at path with the window's reader and rejection and returns one row
// per set in document order. The analysis's own messages (a failed rejection) go to message,
// one text each. Throws CompareError when the file cannot be read, or when the window would
// refuse it.
std::vector<CompareRow> readCompareRows(const std::string& path, const stat::MessageSink& message);

}  // namespace loadscope::compare
