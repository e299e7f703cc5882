#pragma once

// Real sound servers for the tests, started headless and private to one test: PipeWire with its
// PulseAudio server and session manager, PulseAudio, or JACK with the dummy driver. Each keeps
// its sockets, its D-Bus session and its logs in a folder of its own; environment() is what a
// program needs to reach it, and nothing else on the machine sees it. The destructor kills
// every process it started.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace loadprobe::testing {

enum class ServerKind { PipeWire, PulseAudio, Jack };

// What the tests call each kind, for test names and messages.
const char* serverKindName(ServerKind kind);
inline void PrintTo(ServerKind kind, std::ostream* out) {
    *out << serverKindName(kind);
}

// One output of a PulseAudio-protocol server: a null sink with its name and description.
struct NullSink {
    std::string name;
    std::string description;
};

class SoundServer {
public:
    // Starts a server of `kind` and, for the PulseAudio-protocol servers, the given null sinks
    // (JACK has its one dummy output). started() tells whether it came up; whyNot() why not.
    explicit SoundServer(ServerKind kind, std::vector<NullSink> sinks = {{"probe", "Probe"}});
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    ServerKind kind() const { return kind_; }
    bool started() const { return whyNot_.empty(); }
    const std::string& whyNot() const { return whyNot_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Everything a client needs to reach this server and no other: the runtime folder, a home
    // of its own, the D-Bus session, JACK's server name.
    ProgramEnvironment environment() const;

    // The server's own processes (not the D-Bus daemon), the mixing one first: pipewire,
    // pulseaudio or jackd.
    std::vector<pid_t> processes() const;
    pid_t mixer() const;

    // Adds one more null sink (PulseAudio-protocol servers); false when the server refused.
    bool addSink(const NullSink& sink);
    bool setDefaultSink(const std::string& name);
    // pactl (or jack_lsp) with this server's environment; out holds what it printed.
    ProgramRun control(std::vector<std::string> args) const;

    // Sends a signal to every server process: SIGKILL to lose it, SIGSTOP to hang it, SIGCONT.
    void signalAll(int number);
    // Kills the server's processes and waits for them; the destructor does it too.
    void stop();

private:
    struct Child {
        std::string name;
        pid_t pid = -1;
    };
    pid_t spawn(const std::string& program, std::vector<std::string> args,
                const std::string& logName);
    bool waitUntil(const std::string& what, std::chrono::milliseconds patience,
                   const std::vector<std::string>& probe);
    bool waitForFile(const std::filesystem::path& path) const;
    std::string logTail(const std::string& logName) const;
    void startPipeWire();
    void startPulseAudio();
    void startJack();
    bool startBus();

    ServerKind kind_;
    std::filesystem::path folder_;
    std::string jackName_;
    std::string whyNot_;
    std::vector<Child> children_;  // the server's processes, the mixing one first
    pid_t bus_ = -1;
};

// A private runtime folder and home where no server runs: the machine as it is with the user's
// sound server down.
class NoSoundServer {
public:
    NoSoundServer();
    ~NoSoundServer();
    NoSoundServer(const NoSoundServer&) = delete;
    NoSoundServer& operator=(const NoSoundServer&) = delete;
    ProgramEnvironment environment() const;

private:
    std::filesystem::path folder_;
};

}  // namespace loadprobe::testing
