#pragma once

// The steps every file the program writes goes through, shared by the results save and the
// sound recording: the file is made under a hidden name beside its final one and renamed onto it
// only when complete, so no reader ever meets half a file under the name.

#include <string>
#include <string_view>

namespace loadprobe::platform {

// One write for the piece, more only after a short write or an interruption. Answers 0 or the
// errno.
int writeAll(int fd, std::string_view bytes);

// Creates a hidden temporary file beside path, open for writing; its name is put in `name`.
// Answers the descriptor, or -1 with errno set.
int createTemporaryFor(const std::string& path, std::string& name);

// The folder's entry for a new name reaches the disk as well; a file system that cannot sync a
// folder has nothing more to give, so a failure here changes nothing.
void syncFolderOf(const std::string& path);

// A symbolic link is written through, as an open would: the file it names is replaced, the link
// stays.
std::string linkTarget(const std::string& path);

// A device, FIFO or socket under the name (a report sent to /dev/stdout) cannot be replaced by a
// renamed file, and must not be: it is written into as it is.
bool isSpecialFile(const std::string& path);

// Opens such a file for writing. A FIFO without a reader is refused (ENXIO) rather than waited
// on for ever; once open, the writes block as usual. Answers the descriptor, or -1 with errno set.
int openSpecialFile(const std::string& path);

}  // namespace loadprobe::platform
