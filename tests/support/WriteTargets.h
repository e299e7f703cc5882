#pragma once

// What a user may name as the file a program writes, made for real in a scratch folder: a
// character device made with mknod (a stand-in for /dev/null, so the machine's own is never
// touched), a FIFO with a reader, with none, or with one that has stopped reading, symbolic links
// to a regular file and to the device, a regular file and a free name. Making a device needs
// root; a test that cannot skips with the reason.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace loadprobe::testing {

// Makes one of the kernel's memory devices at path. Empty, or why not.
inline std::string makeMemoryDevice(const std::string& path, unsigned minor) {
    constexpr unsigned kMemoryMajor = 1;
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(kMemoryMajor, minor)) == 0) return {};
    return std::string("cannot make a device node here: ") + std::strerror(errno);
}

// Makes a character device at path that takes everything, as /dev/null does. Empty, or why not.
inline std::string makeNullDevice(const std::string& path) {
    constexpr unsigned kNullMinor = 3;
    return makeMemoryDevice(path, kNullMinor);
}

// Makes a character device at path that is always full, as /dev/full is: every write into it
// fails with ENOSPC. Empty, or why not.
inline std::string makeFullDevice(const std::string& path) {
    constexpr unsigned kFullMinor = 7;
    return makeMemoryDevice(path, kFullMinor);
}

inline bool isCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reading end of a FIFO, opened before the writer comes so that the writer finds a reader.
// A reading one takes everything on a thread of its own until bytes() is asked, after the writer
// is done; a stalled one has room for one page only and never reads.
class FifoReader {
public:
    enum class Kind { Reading, Stalled };

    FifoReader(const std::string& path, Kind kind) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        if (kind == Kind::Stalled) {
            constexpr int kOnePage = 4096;
            ::fcntl(fd_, F_SETPIPE_SZ, kOnePage);
            return;
        }
        reader_ = std::thread([this] {
            while (!done_) {
                pollfd ready{fd_, POLLIN, 0};
                ::poll(&ready, 1, 20);
                take();
            }
            take();
        });
    }
    ~FifoReader() {
        finish();
        if (fd_ >= 0) ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool open() const { return fd_ >= 0; }

    // Everything the writer wrote; call once the writer has ended.
    const std::string& bytes() {
        finish();
        return bytes_;
    }

private:
    void finish() {
        done_ = true;
        if (reader_.joinable()) reader_.join();
    }
    void take() {
        char block[65536];
        for (ssize_t n; (n = ::read(fd_, block, sizeof block)) > 0;) {
            bytes_.append(block, static_cast<size_t>(n));
        }
    }

    int fd_ = -1;
    std::atomic<bool> done_{false};
    std::string bytes_;
    std::thread reader_;
};

}  // namespace loadprobe::testing
