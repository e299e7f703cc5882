#pragma once

// The files of a comparison, read one after the other: the rows of those that could be read,
// and a line "FILE: reason" for each that could not and for each message of the analysis.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "compare/CompareRow.h"

namespace loadscope::ui {

struct LoadedComparison {
    std::vector<compare::CompareRow> rows;
    std::vector<std::string> problems;  // "FILE: reason", in the order they came
    int filesFailed = 0;
};

// Reads every file with readCompareRows; `filesDone` hears after each file how many are done.
LoadedComparison loadComparison(std::span<const std::string> paths,
                                const std::function<void(std::size_t filesDone)>& filesDone = {});

// The summary box's text: the problems, at most maxLines of them, and whether nothing at all
// could be read. Empty when there is nothing to say.
std::string problemSummary(const LoadedComparison& loaded, std::size_t maxLines);

}  // namespace loadscope::ui
