#pragma once

// One run at a time per folder: a run keeps its run log and saves its results files in the
// working folder, and a second run there would mix its log lines and results file names
// with the first one's. The folder itself is held exclusively for the program's whole life, so
// that no rename or removal of the run log lets a second run in.
//
// The window also picks that folder itself: started from a menu or a read-only place, it
// would otherwise write where no file can go. The terminal program always stays where it was
// started, as scripts expect.

#include <optional>
#include <string>

#include "platform/Platform.h"

namespace loadprobe::app {

struct FolderClaim {
    enum class State {
        Held,    // this program holds the working folder
        Busy,    // another program holds it: this one must not run here
        Unheld,  // the folder cannot be opened to hold it (no permission to read it): the run
                 // goes on, and whether it can save there is checked on its own
    };
    State state = State::Unheld;
    // For Busy: the process that holds the folder, when the system can tell.
    std::optional<platform::FolderHolder> holder;
};

// Holds the working folder.
FolderClaim claimRunFolder(platform::Platform& platform);

// For a busy folder: one line naming who holds it and what to do, as both front ends say it.
std::string busyFolderLine(const FolderClaim& claim, const std::string& folder);

// True when the name reaches a file a run in the working folder writes: its run log or a
// results file, however the name is spelt. --record and --report must not write over them.
bool namesRunFile(const std::string& path);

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
