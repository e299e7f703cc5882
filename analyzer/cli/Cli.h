#pragma once

// loadscope-cli: one load and analysis as in a freshly started window, printed as text, or
// the comparison of many files as one table.

#include <iosfwd>

#include "CliOptions.h"

namespace loadscope::cli {

// Returns the exit status. A plot needs a QApplication to exist. Progress is shown on err only
// when it is a terminal.
int runCli(const CliOptions& options, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

}  // namespace loadscope::cli
