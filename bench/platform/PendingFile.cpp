/*
 * Opens, by the resolved target, one of three routes: a folder is refused, a device or FIFO is
 * opened to be written into in place, and anything else gets a temporary that is unnamed or
 * hidden. append and writeAt write into that descriptor; commit closes a special file, or syncs
 * the temporary, gives it the target's name and syncs the folder. abandon, which the destructor
 * also runs, closes and unlinks any hidden temporary, so an uncommitted file leaves nothing.
 */
#include "platform/PendingFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileWrites.h"

namespace loadprobe::platform {
namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

PendingFile::PendingFile(const std::string& path) : target_(linkTarget(path)) {
    if (isFolder(target_)) {
        openError_ = EISDIR;
    } else if (isSpecialFile(target_)) {
        special_ = true;
        fd_ = openSpecialFile(target_);
    } else {
        fd_ = createTemporaryFor(target_, temporary_);
        if (fd_ < 0) temporary_.clear();
    }
    // errno here is the one left by the failed openSpecialFile or createTemporaryFor; the EISDIR
    // case keeps its own value.
    if (openError_ == 0 && fd_ < 0) openError_ = errno;
}

PendingFile::~PendingFile() {
    abandon();
}

int PendingFile::append(std::string_view bytes) {
    if (fd_ < 0) return EBADF;
    return writeAllWaiting(fd_, bytes);
}

int PendingFile::writeAt(uint64_t offset, std::string_view bytes) {
    if (fd_ < 0) return EBADF;
    if (!rewritable()) return ESPIPE;
    // A short write only advances: 10 bytes at offset 4 with 6 written go on with 4 bytes at
    // offset 10.
    while (!bytes.empty()) {
        const ssize_t written =
            ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += static_cast<uint64_t>(written);
    }
    return 0;
}

int PendingFile::commit() {
    if (fd_ < 0) return EBADF;
    if (special_) {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    const int error = completeTemporary();
    // abandon unlinks a hidden temporary; an unnamed one disappears once closed.
    if (error != 0) {
        abandon();
        return error;
    }
    syncFolderOf(target_);
    return 0;
}

int PendingFile::completeTemporary() {
    if (::fsync(fd_) != 0) return errno;
    if (temporary_.empty()) {
        // Named while still open, as it has no name to be found by otherwise. The sync has
        // reported any write that failed, so closing has nothing more to tell.
        const int error = nameUnnamedFile(fd_, target_);
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    // Closing is checked too: some file systems report a failed write only there.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return errno;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    // Cleared so that a later abandon does not unlink the name the file now has.
    temporary_.clear();
    return 0;
}

// A second call does nothing more, as fd_ is -1 and temporary_ is empty.
void PendingFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void keepThreadThroughBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace loadprobe::platform
