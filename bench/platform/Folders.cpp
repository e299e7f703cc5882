#include "platform/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace loadprobe::platform {

namespace {

// A named file for the file systems that have no unnamed ones: hidden, this process's own,
// and removed at once.
int createNamedProbe(const std::string& folder) {
    const std::string probe = folder + "/.loadprobe-probe-" + std::to_string(::getpid());
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return kNoError;
}

}  // namespace

std::string currentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home == nullptr ? std::string() : std::string(home);
}

int canCreateFilesIn(const std::string& folder) {
    // An unnamed file first: it never shows in the folder, even if the program dies here.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return kNoError;
    }
    // EOPNOTSUPP: the file system has no unnamed files; EISDIR: the kernel predates them.
    if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
    return createNamedProbe(folder);
}

int makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return kNoError;
    if (errno != EEXIST) return errno;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? kNoError : ENOTDIR;
}

int changeFolder(const std::string& path) {
    return ::chdir(path.c_str()) == 0 ? kNoError : errno;
}

}  // namespace loadprobe::platform
