#pragma once

// loadscope-cli: one load and analysis as in a freshly started window, printed as text.

#include <iosfwd>

#include "CliOptions.h"

namespace loadscope::cli {

// Returns the exit status. A plot needs a QApplication to exist.
int runCli(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace loadscope::cli
