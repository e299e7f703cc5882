#pragma once

// Opens a file the program only reads, and only when it is a regular file: a FIFO, a device
// or a directory under the expected name would block the open or the first read (a FIFO
// without a writer waits forever), so they are treated as absent.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace loadprobe::platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ReadFile = std::unique_ptr<std::FILE, FileCloser>;

struct RegularFile {
    ReadFile file;      // null when missing, unreadable or not a regular file
    uint64_t size = 0;  // bytes at the time it was opened
};

// Never blocks: the name is opened without waiting for a writer and checked on the open
// descriptor, so a file swapped after a check cannot slip through.
RegularFile openRegularFile(const std::string& path);

}  // namespace loadprobe::platform
