#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace loadprobe::platform {

RegularFile openRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    // Regular files ignore O_NONBLOCK, but clear it so the stream reads exactly as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ReadFile file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return {};
    }
    return {std::move(file), static_cast<uint64_t>(info.st_size)};
}

}  // namespace loadprobe::platform
