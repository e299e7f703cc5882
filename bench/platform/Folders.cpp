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

// Symbolic links followed one after another, as the system follows them, up to its limit.
std::filesystem::path followLinks(std::filesystem::path path) {
    constexpr int kMostLinks = 40;
    for (int i = 0; i < kMostLinks; ++i) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// The folder with its links resolved, then the name in it.
std::filesystem::path placeOf(const std::string& name) {
    const std::filesystem::path path = followLinks(name);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(
        std::filesystem::absolute(path.parent_path().empty() ? "." : path.parent_path()), error);
    return (error ? path.parent_path() : folder) / path.filename();
}

bool sameIdentity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

}  // namespace

int canCreateFile(const std::string& path) {
    const std::string folder = folderOf(path);
    if (const int error = canCreateFilesIn(folder); error != kNoError) return error;
    const std::string name = std::filesystem::path(path).filename();
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 && name.size() > static_cast<size_t>(longest) ? ENAMETOOLONG : kNoError;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return sameIdentity(first, second);
    }
    return placeOf(a) == placeOf(b);
}

bool namesOpenFile(const std::string& path, int fd) {
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           sameIdentity(named, open);
}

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
