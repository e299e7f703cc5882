/*
 * Finds the sound server's processes from what the kernel shows of them. pulseSocketPaths lists
 * the sockets a PulseAudio client would try; socketPeer connects to each in turn and asks the
 * kernel which process listens there. When that process's name starts with "pipewire", the user's
 * pipewire and wireplumber processes of the same runtime folder are added. Without an answering
 * socket, the user's jackd or jackdbus processes are taken instead. Every process fact is read
 * under search.procRoot, and the reasons gathered on the way form the single line returned when
 * nothing is found.
 */
#include "platform/ServerProcesses.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/Format.h"
#include "platform/ServerTexts.h"

namespace loadprobe::platform {

namespace {

constexpr std::string_view kUnixPrefix = "unix:";
// Compared exactly with the process's comm name.
const std::vector<std::string> kPipeWireProcesses = {"pipewire", "wireplumber"};
const std::vector<std::string> kJackProcesses = {"jackd", "jackdbus"};
constexpr const char* kRuntimeVariable = "XDG_RUNTIME_DIR";

// An unset variable reads as the empty string.
std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Owns one unix stream socket descriptor and closes it when destroyed; fd_ is negative when
// socket() failed, which the caller checks.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The process listening at the socket path; nothing, and why, when none answers.
std::optional<pid_t> socketPeer(const std::string& path, std::string& why) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path as long as the array is refused with
    // ENAMETOOLONG.
    if (path.size() >= sizeof(address.sun_path)) {
        why = format(text::kPulseUnanswered, path.c_str(), std::strerror(ENAMETOOLONG));
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const Socket socket;
    if (socket.get() < 0 || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                                      sizeof(address)) != 0) {
        why = format(text::kPulseUnanswered, path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // SO_PEERCRED gives the credentials of the process that listened on the socket; a pid of zero
    // or less counts as no peer.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.pid <= 0) {
        why = format(text::kPulseNoPeer, path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    return credentials.pid;
}

std::optional<pid_t> pidOfEntry(const std::string& name) {
    pid_t pid = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data(), end, pid);
    // Skips /proc entries that are not process ids, such as "self", "12a" or "0".
    if (name.empty() || error != std::errc() || stop != end || pid <= 0) return std::nullopt;
    return pid;
}

// The value of a variable in the environment the process started with; nothing when it cannot
// be read or does not hold the variable.
std::optional<std::string> environmentValue(const std::string& procRoot, pid_t pid,
                                            const std::string& name) {
    // environ holds NUL-separated NAME=value entries; an unreadable file yields no entry and so
    // nothing.
    std::ifstream file(procRoot + "/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string prefix = name + "=";
    for (std::string entry; std::getline(file, entry, '\0');) {
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

// PipeWire's own processes behind the front at `front`: the user's pipewire and wireplumber,
// less those that run for another runtime folder (another instance of the same user's).
std::vector<pid_t> pipeWireBehind(const ServerSearch& search, pid_t front) {
    // A failed listing here only means fewer processes; its reason is dropped.
    std::string unused;
    std::vector<pid_t> pids =
        processesNamed(search.procRoot, search.user, kPipeWireProcesses, unused);
    const std::optional<std::string> runtime =
        environmentValue(search.procRoot, front, kRuntimeVariable);
    if (!runtime) return pids;
    // A process is dropped only when its own runtime folder is known and differs from the front's;
    // one whose environment cannot be read is kept, and all are kept when the front's folder is
    // unknown.
    std::erase_if(pids, [&](pid_t pid) {
        const std::optional<std::string> own =
            environmentValue(search.procRoot, pid, kRuntimeVariable);
        return own && *own != *runtime;
    });
    return pids;
}

// A process that has ended and waits for its parent (a zombie) uses no processor any more and
// is none of a running server's.
bool hasEnded(const std::string& procRoot, pid_t pid) {
    std::ifstream file(procRoot + "/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    const size_t close = stat.rfind(')');
    // The state is the character after ") "; a stat that cannot be read or is too short counts as
    // not ended.
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

std::string describe(const std::string& procRoot, const std::vector<pid_t>& pids) {
    std::string text;
    for (const pid_t pid : pids) {
        if (!text.empty()) text += ", ";
        text += format("%d (%s)", pid, processName(procRoot, pid).c_str());
    }
    return text;
}

ServerProcesses found(const ServerSearch& search, std::vector<pid_t> pids) {
    // Sorting and removing duplicates matters because the front may itself be pipewire and come
    // back from pipeWireBehind.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    std::string server = describe(search.procRoot, pids);
    return {std::move(pids), std::move(server), {}};
}

}  // namespace

ServerSearch ServerSearch::ofThisProcess() {
    return {"/proc", environmentText("PULSE_SERVER"), environmentText("XDG_RUNTIME_DIR"),
            ::getuid()};
}

std::vector<std::string> pulseSocketPaths(const ServerSearch& search) {
    std::vector<std::string> paths;
    std::istringstream servers(search.pulseServer);
    // Entries are split at blanks; those without the unix: prefix or with nothing after it are
    // skipped, so "tcp:host unix:/run/p" gives "/run/p".
    for (std::string server; servers >> server;) {
        if (server.starts_with(kUnixPrefix) && server.size() > kUnixPrefix.size()) {
            paths.push_back(server.substr(kUnixPrefix.size()));
        }
    }
    // The runtime folder's socket is used only when PULSE_SERVER named no unix path.
    if (paths.empty() && !search.runtimeDir.empty()) {
        paths.push_back(search.runtimeDir + "/pulse/native");
    }
    return paths;
}

std::string processName(const std::string& procRoot, pid_t pid) {
    std::ifstream file(procRoot + "/" + std::to_string(pid) + "/comm");
    std::string name;
    // getline drops the newline that ends comm.
    std::getline(file, name);
    return name;
}

std::vector<pid_t> processesNamed(const std::string& procRoot, uid_t user,
                                  const std::vector<std::string>& names, std::string& why) {
    std::vector<pid_t> pids;
    std::error_code error;
    // The non-throwing form: a folder that cannot be opened gives its reason in why and an empty
    // list.
    std::filesystem::directory_iterator entries(procRoot, error);
    if (error) {
        why = format(text::kCannotListProcesses, procRoot.c_str(), error.message().c_str());
        return pids;
    }
    for (const auto& entry : entries) {
        const std::optional<pid_t> pid = pidOfEntry(entry.path().filename().string());
        if (!pid) continue;
        struct stat status {};
        // A /proc/<pid> folder is owned by the process's user; a stat that fails, as for a process
        // that has just ended, skips the entry.
        if (::stat(entry.path().c_str(), &status) != 0 || status.st_uid != user) continue;
        const std::string name = processName(procRoot, *pid);
        if (std::find(names.begin(), names.end(), name) != names.end() &&
            !hasEnded(procRoot, *pid)) {
            pids.push_back(*pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

ServerProcesses findServerProcesses(const ServerSearch& search) {
    std::string why;
    const std::vector<std::string> socketPaths = pulseSocketPaths(search);
    if (socketPaths.empty()) why = text::kNoPulseSocket;
    for (const std::string& path : socketPaths) {
        std::string unanswered;
        const std::optional<pid_t> pulse = socketPeer(path, unanswered);
        if (!pulse) {
            // Each socket's failure is appended to the reasons, separated by ", ".
            why += (why.empty() ? "" : ", ") + unanswered;
            continue;
        }
        std::vector<pid_t> pids = {*pulse};
        // PipeWire's PulseAudio front (a process of its own, or a module inside pipewire).
        if (processName(search.procRoot, *pulse).starts_with("pipewire")) {
            const std::vector<pid_t> more = pipeWireBehind(search, *pulse);
            pids.insert(pids.end(), more.begin(), more.end());
        }
        // The first socket that answers decides; later paths are not tried.
        return found(search, std::move(pids));
    }
    std::string listing;
    std::vector<pid_t> jack = processesNamed(search.procRoot, search.user, kJackProcesses, listing);
    if (!jack.empty()) return found(search, std::move(jack));
    // why is never empty here, as either kNoPulseSocket or a socket failure was recorded, so the
    // line reads socket reasons, then the listing error or kNoJack.
    return {{}, {}, why + ", " + (listing.empty() ? text::kNoJack : listing)};
}

}  // namespace loadprobe::platform
