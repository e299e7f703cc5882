#pragma once

// What the window says about the folder its files go to.

#include <string>

#include "app/RunFolder.h"

namespace loadprobe::shell {

struct RunFolderNote {
    std::string statusLine;  // short: the home folder is written as ~
    std::string errorLine;   // in full, for standard error; empty when the started folder is used
};

// started: the folder the program was started in, empty once removed; home: HOME's value.
RunFolderNote describeRunFolder(const app::RunFolderChoice& choice, const std::string& started,
                                const std::string& home);

}  // namespace loadprobe::shell
