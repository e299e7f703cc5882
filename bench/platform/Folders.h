#pragma once

// The folders a program can keep its files in: the one it runs in, the user's home, and
// whether this user can really create a file in a folder.

#include <string>

namespace loadprobe::platform {

// The working folder in full; empty when it can no longer be named (it was removed).
std::string currentFolder();

// The user's home folder as HOME names it; empty when HOME is unset or empty.
std::string homeFolder();

// kNoError when a file can be created in the folder now, else the errno of the attempt. The
// attempt is a real one, so that a read-only mount, a missing permission, a removed folder or
// a file system that answers permission checks optimistically all give their true answer;
// nothing is left behind.
int canCreateFilesIn(const std::string& folder);

// Creates the folder (mode 0755, less the umask) unless a folder of that name is there.
// Returns kNoError or an errno value (ENOTDIR when something else has the name).
int makeFolder(const std::string& path);

// Makes the folder the working folder. Returns kNoError or an errno value.
int changeFolder(const std::string& path);

}  // namespace loadprobe::platform
