#include "platform/FileWrites.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/FileTexts.h"
#include "platform/PendingFile.h"
#include "platform/StopSignals.h"

namespace loadprobe::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the reader looks whether a stop signal has come: the signal may be
// delivered to another thread, which leaves this one's poll running.
constexpr std::chrono::milliseconds kStopCheckInterval{100};
// Once a stop signal has come, a reader that is still reading makes room within this; one that
// has stalled is no longer waited for.
constexpr std::chrono::milliseconds kPatienceOnceStopping{500};

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Each hidden name this process makes is new, whichever file it is for.
unsigned nextAttempt() {
    static std::atomic<unsigned> calls{0};
    return calls++;
}

// A hidden name beside path, unique to this process and attempt: ".<name>.<pid>-<n>.tmp". The
// name part is shortened so that the whole stays within the system's limit for one name.
std::string temporaryNameFor(const std::string& path, unsigned attempt) {
    constexpr size_t kKeptNameChars = 200;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(nameStart, kKeptNameChars);
    return path.substr(0, nameStart) + "." + name + "." + std::to_string(::getpid()) + "-" +
           std::to_string(attempt) + ".tmp";
}

// What an open answers where the kernel or the file system cannot make an unnamed file.
bool unnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int createNamedTemporary(const std::string& path, std::string& name) {
    constexpr unsigned kAttempts = 100;
    for (unsigned i = 0; i < kAttempts; ++i) {
        name = temporaryNameFor(path, nextAttempt());
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Links the unnamed file to a name that must be free.
int linkUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// One step of a symbolic link by hand, for a link whose target does not exist yet.
std::string followOnce(const std::string& link) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
    const std::string target(buffer, static_cast<size_t>(length));
    if (target.front() == '/') return target;
    const size_t slash = link.rfind('/');
    return slash == std::string::npos ? target : link.substr(0, slash + 1) + target;
}

// Waits until the descriptor can take more. Answers 0, or why the wait ended without room.
int waitForRoom(int fd, Clock::time_point lastProgress) {
    for (;;) {
        const bool stopping = stopSignal().load() != 0;
        const Clock::duration patience =
            stopping ? Clock::duration(kPatienceOnceStopping) : Clock::duration(kReaderPatience);
        const auto left = patience - (Clock::now() - lastProgress);
        if (left <= Clock::duration::zero()) return stopping ? ECANCELED : ETIMEDOUT;
        const auto slice =
            std::min(std::chrono::ceil<std::chrono::milliseconds>(left), kStopCheckInterval);
        pollfd room{fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, static_cast<int>(slice.count()));
        // Room, or an error or hang-up that the next write reports with its own errno.
        if (ready > 0) return 0;
        if (ready < 0 && errno != EINTR) return errno;
    }
}

// While alive, a write into a pipe whose reader has gone fails with EPIPE instead of ending the
// process; the signal it raised on this thread is taken before the thread's mask is restored.
class BrokenPipesHeld {
public:
    BrokenPipesHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~BrokenPipesHeld() {
        if (sigismember(&previous_, SIGPIPE) == 1) return;
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec noWait{};
            sigtimedwait(&pipe_, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    BrokenPipesHeld(const BrokenPipesHeld&) = delete;
    BrokenPipesHeld& operator=(const BrokenPipesHeld&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
};

// strerror_r comes in two flavours depending on the feature macros; these take either.
[[maybe_unused]] std::string errorMessage(int result, const char* buffer, int error) {
    return result == 0 ? std::string(buffer) : "Unknown error " + std::to_string(error);
}
[[maybe_unused]] std::string errorMessage(const char* text, const char*, int) {
    return text;
}

}  // namespace

int writeWhole(const std::string& path, std::string_view bytes) {
    PendingFile file(path);
    if (!file.isOpen()) return file.openError();
    if (const int error = file.append(bytes); error != 0) return error;
    return file.commit();
}

std::string writeErrorText(int error) {
    if (error == ETIMEDOUT) return text::kReaderStoppedReading;
    if (error == ECANCELED) return text::kStoppedWaitingForReader;
    char buffer[256] = {};
    return errorMessage(strerror_r(error, buffer, sizeof buffer), buffer, error);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

int writeAllWaiting(int fd, std::string_view bytes) {
    const BrokenPipesHeld held;
    auto lastProgress = Clock::now();
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
            lastProgress = Clock::now();
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (const int error = waitForRoom(fd, lastProgress); error != 0) return error;
    }
    return 0;
}

int createTemporaryFor(const std::string& path, std::string& name) {
    name.clear();
    // An unnamed file is named through /proc; without it, only a privileged process could.
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    if (!procMounted) return createNamedTemporary(path, name);
    const int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0 || !unnamedFilesUnsupported(errno)) return fd;
    return createNamedTemporary(path, name);
}

int nameUnnamedFile(int fd, const std::string& path) {
    // A free name is taken in one step.
    const int direct = linkUnnamed(fd, path);
    if (direct != EEXIST) return direct;
    // An existing file is replaced by a rename, which needs a name to rename from: a hidden one,
    // held only for that moment.
    constexpr unsigned kAttempts = 100;
    for (unsigned i = 0; i < kAttempts; ++i) {
        const std::string hidden = temporaryNameFor(path, nextAttempt());
        const int error = linkUnnamed(fd, hidden);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (::rename(hidden.c_str(), path.c_str()) == 0) return 0;
        const int renameError = errno;
        ::unlink(hidden.c_str());
        return renameError;
    }
    return EEXIST;
}

void syncFolderOf(const std::string& path) {
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

std::string linkTarget(const std::string& path) {
    // As many links in a row as the kernel follows itself.
    constexpr int kMostLinks = 40;
    std::string current = path;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(current.c_str(), nullptr),
                                                             &std::free);
        if (resolved) return std::string(resolved.get());
        std::string next = followOnce(current);
        if (next.empty()) return current;
        current = std::move(next);
    }
    return current;
}

bool isSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int openSpecialFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace loadprobe::platform
