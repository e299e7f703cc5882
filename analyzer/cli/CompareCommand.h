#pragma once

// loadscope-cli --compare: many results files, each loaded and analysed as the window does,
// as one table of their sets, and on request the chart of the load against the sources.

#include <iosfwd>

#include "CliOptions.h"

namespace loadscope::cli {

// Returns the exit status. The chart needs a QApplication to exist.
int compareFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                 bool errIsTerminal);

}  // namespace loadscope::cli
