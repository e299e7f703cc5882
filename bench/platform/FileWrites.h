#pragma once

// The one rule every file the programs write goes through (results, reports, recordings, the
// analyzer's tables and pictures): a regular file, or a name that is still free, is written whole
// or not at all; a device, FIFO or socket under the name is written into as it is, never renamed
// over or removed; a symbolic link is followed and the rule applies to what it names.
//
// A file that replaces its name is made unnamed in the same folder (O_TMPFILE), so that a program
// killed half-way leaves nothing; it gets a name only once it is complete and on the disk. Where
// the file system cannot make an unnamed file, a hidden temporary beside the name is used instead.

#include <chrono>
#include <string>
#include <string_view>

namespace loadprobe::platform {

// How long a write into a pipe or FIFO waits for its reader to make room before it gives up.
inline constexpr std::chrono::seconds kReaderPatience{5};

// Writes the bytes as one file under path, following the rule above. Answers 0 or the errno:
// ETIMEDOUT when the reader of a pipe or FIFO stopped reading for kReaderPatience, ECANCELED when
// it stopped reading once a stop signal had come.
int writeWhole(const std::string& path, std::string_view bytes);

// The system's text for an error number, and for the two a wait on a reader ends with, what
// happened to that reader.
std::string writeErrorText(int error);

// One write for the piece, more only after a short write or an interruption. A descriptor that
// cannot take more at once fails with EAGAIN. Answers 0 or the errno.
int writeAll(int fd, std::string_view bytes);

// The same for a pipe, FIFO or device opened by openSpecialFile: waits for room, but no longer
// than kReaderPatience without progress (ETIMEDOUT). A stop signal ends the wait: once one has
// come, only a reader that is still reading is waited for, half a second at most (ECANCELED). A
// reader that has gone fails with EPIPE, not with the signal.
int writeAllWaiting(int fd, std::string_view bytes);

// Creates the file that will replace path, open for reading and writing: unnamed where the file
// system allows (`name` is then empty), else a hidden temporary beside it whose name is put in
// `name`. Answers the descriptor, or -1 with errno set.
int createTemporaryFor(const std::string& path, std::string& name);

// Gives a complete unnamed file (the descriptor) the name path, replacing what was there. Answers
// 0 or the errno; on failure nothing new is left under any name.
int nameUnnamedFile(int fd, const std::string& path);

// The folder's entry for a new name reaches the disk as well; a file system that cannot sync a
// folder has nothing more to give, so a failure here changes nothing.
void syncFolderOf(const std::string& path);

// A symbolic link is written through, as an open would: the file it names (existing or not) is
// written, the link stays.
std::string linkTarget(const std::string& path);

// A device, FIFO or socket under the name (a report sent to /dev/stdout) cannot be replaced by a
// renamed file, and must not be: it is written into as it is.
bool isSpecialFile(const std::string& path);

// Opens such a file for writing, without blocking. A FIFO without a reader is refused (ENXIO)
// rather than waited on for ever. Write into it with writeAllWaiting. Answers the descriptor, or
// -1 with errno set.
int openSpecialFile(const std::string& path);

}  // namespace loadprobe::platform
