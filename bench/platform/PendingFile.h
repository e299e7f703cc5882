#pragma once

// A file written piece by piece over a long time (a sound recording), or at once (writeWhole),
// that appears under its name only once it is complete: until commit() it has no name at all (or,
// where the file system cannot make unnamed files, a hidden one beside the final name), and a
// file that is abandoned, by call, by destruction or by the end of the process, leaves nothing
// behind. A device or FIFO under the name is written into as it is: see FileWrites.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace loadprobe::platform {

class PendingFile {
public:
    // Opens the file that will take the name `path` (through a symbolic link). A folder under the
    // name is refused with EISDIR before anything is made, and a FIFO nobody reads with ENXIO;
    // see openError().
    explicit PendingFile(const std::string& path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The errno of the failed open; 0 once open.
    int openError() const { return openError_; }

    // Each answers 0 or the errno; a failure leaves the file open for abandon(). A FIFO's reader
    // is waited for only so long: see writeAllWaiting().
    int append(std::string_view bytes);
    // Overwrites bytes already written (a header whose sizes are known only at the end). Only a
    // file that replaces its name can go back: see rewritable().
    int writeAt(uint64_t offset, std::string_view bytes);
    bool rewritable() const { return fd_ >= 0 && !special_; }

    // Syncs and closes the file, gives it its final name, and syncs the folder; a device or FIFO
    // is only closed. On failure the temporary is removed and the errno answered.
    int commit();
    // Closes the file and removes the temporary; nothing appears under the name.
    void abandon();

private:
    int completeTemporary();

    int fd_ = -1;
    int openError_ = 0;
    bool special_ = false;   // a device or FIFO, written into as it is
    std::string target_;     // the final name, a link's target resolved
    std::string temporary_;  // the hidden name, where the file could not be made unnamed
};

// From now on the calling thread's writes into a FIFO whose reader has gone fail with EPIPE
// instead of ending the process.
void keepThreadThroughBrokenPipes();

}  // namespace loadprobe::platform
