#pragma once

// The processes of the sound server this process's sound goes to. A PulseAudio server, or
// PipeWire's PulseAudio front, is found by asking the kernel who listens at the socket its
// client library connects to; behind PipeWire's front, the mixing happens in the pipewire
// process and its session manager, found by name among the user's processes (those started
// for another runtime folder than the front's belong to another instance and are left out). Without
// a PulseAudio socket, a JACK server is found by name among the user's processes.

#include <sys/types.h>

#include <string>
#include <vector>

namespace loadprobe::platform {

// Where to look.
struct ServerSearch {
    std::string procRoot = "/proc";
    std::string pulseServer;  // $PULSE_SERVER, empty when unset
    std::string runtimeDir;   // $XDG_RUNTIME_DIR, empty when unset
    uid_t user = 0;           // the user whose processes count

    // This process's environment and user, and the system's /proc.
    static ServerSearch ofThisProcess();
};

struct ServerProcesses {
    std::vector<pid_t> pids;  // in ascending order; empty when none was found
    std::string server;       // the processes, "1234 (pulseaudio)", comma-separated
    std::string why;          // when none was found: why not, in one line
};

// The socket paths a PulseAudio client tries, in its order: the unix: paths of PULSE_SERVER (a
// list separated by blanks) when it names any, else <runtime dir>/pulse/native; empty when
// neither is known.
std::vector<std::string> pulseSocketPaths(const ServerSearch& search);

// The name the kernel gives the process (/proc/<pid>/comm); empty when it cannot be read.
std::string processName(const std::string& procRoot, pid_t pid);

// The user's processes with one of the names, in ascending order of their ids.
std::vector<pid_t> processesNamed(const std::string& procRoot, uid_t user,
                                  const std::vector<std::string>& names, std::string& why);

ServerProcesses findServerProcesses(const ServerSearch& search);

}  // namespace loadprobe::platform
