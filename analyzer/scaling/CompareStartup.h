#pragma once

// loadscope --compare FILE...: the files read one by one (with a progress dialog when that
// takes a while), a box naming those that could not be compared, then the comparison window.

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scaling/CompareWindow.h"

namespace loadscope::ui {

// The files after --compare, when it is given; the arguments before it are not looked at.
std::optional<std::vector<std::string>> compareFiles(int argc, char** argv);

// Reads the files and opens the window, shown, on what could be read. Without a single row,
// says so and returns nothing: the program then ends with status 1. Problems are also
// written to err, one line each.
std::unique_ptr<CompareWindow> openComparison(std::span<const std::string> paths,
                                              std::unique_ptr<CompareDialogs> dialogs,
                                              std::ostream& err);

}  // namespace loadscope::ui
