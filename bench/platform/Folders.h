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

// kNoError when a file of that name can be created now: its folder takes new files (as
// canCreateFilesIn finds) and the name is not too long for the folder's file system; else the
// errno value. Creates nothing under the name.
int canCreateFile(const std::string& path);

// True when both names reach the same file: the same device and inode when both exist, else
// the same place once every symbolic link on the way (the names' own included) is resolved.
// Spelling does not matter: "./a", "dir/../a" and a link to a are all a.
bool sameFile(const std::string& a, const std::string& b);

// True when the name reaches the file open on the descriptor (/dev/stdout, /dev/fd/1 or the
// file standard output was redirected to, for descriptor 1).
bool namesOpenFile(const std::string& path, int fd);

// Creates the folder (mode 0755, less the umask) unless a folder of that name is there.
// Returns kNoError or an errno value (ENOTDIR when something else has the name).
int makeFolder(const std::string& path);

// Makes the folder the working folder. Returns kNoError or an errno value.
int changeFolder(const std::string& path);

}  // namespace loadprobe::platform
