#pragma once

// One run at a time per folder: a run keeps its run log and saves its results files in the
// working folder, and a second run there would mix its log lines and results file names
// with the first one's. The run log is held exclusively for the program's whole life.

#include "platform/Platform.h"

namespace loadprobe::app {

enum class FolderClaim {
    Held,    // this program holds the folder's run log
    Busy,    // another program holds it: this one must not run here
    Unheld,  // the log cannot be opened at all (a read-only folder): the run goes on, and
             // its save reports why nothing could be written
};

FolderClaim claimRunFolder(platform::Platform& platform);

}  // namespace loadprobe::app
