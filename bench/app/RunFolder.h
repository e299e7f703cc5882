#pragma once

// One run at a time per folder: a run keeps its run log and saves its results files in the
// working folder, and a second run there would mix its log lines and results file names
// with the first one's. The run log is held exclusively for the program's whole life.
//
// The window also picks that folder itself: started from a menu or a read-only place, it
// would otherwise write where no file can go. The terminal program always stays where it was
// started, as scripts expect.

#include <string>

#include "platform/Platform.h"

namespace loadprobe::app {

enum class FolderClaim {
    Held,    // this program holds the folder's run log
    Busy,    // another program holds it: this one must not run here
    Unheld,  // the log cannot be opened at all (a read-only folder): the run goes on, and
             // its save reports why nothing could be written
};

FolderClaim claimRunFolder(platform::Platform& platform);

// The folder in the home folder the window falls back to.
inline constexpr const char* kHomeRunFolder = "loadprobe";

struct RunFolderChoice {
    enum class Kind {
        Started,  // the folder the program was started in
        Home,     // ~/loadprobe, as the started folder cannot be written
        None,     // neither can be written: the program stays where it was started
    };
    Kind kind = Kind::None;
    std::string folder;       // where the files go; empty for None
    std::string homeFolder;   // ~/loadprobe in full; empty when there is no home folder
    int startedError = 0;     // why the started folder was passed over
    int homeFolderError = 0;  // why ~/loadprobe was passed over
};

// The started folder when a file can be created there, else ~/loadprobe, created when
// missing. An empty started folder is one that was removed; an empty home, an unset HOME.
RunFolderChoice chooseRunFolder(const std::string& started, const std::string& home);

// Makes the chosen folder the working folder, where the run log and every results file are
// written relative to. Returns kNoError or an errno value; None changes nothing.
int enterRunFolder(const RunFolderChoice& choice);

}  // namespace loadprobe::app
