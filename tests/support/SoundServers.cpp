/*
 * Starts a private PipeWire, PulseAudio or JACK server for a test inside its own temporary folder,
 * and points clients at it through a replaced environment. The constructor makes the folder and
 * starts the server's processes through spawn, which logs each one into a file in that folder. It
 * then polls through control until the server answers. Any failure leaves a reason in whyNot_,
 * often with the tail of a log. children_ holds the processes in start order and bus_ the D-Bus
 * daemon that PipeWire uses; stop ends the children in reverse, then the bus. NoSoundServer gives
 * the same isolated environment with no server behind it.
 */
#include "support/SoundServers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace loadprobe::testing {

namespace {

using namespace std::chrono_literals;

// kStartPatience bounds waiting for a socket, a first answer or a new sink; kControlPatience
// bounds each single pactl or jack_lsp call; kPoll is the pause between probes.
constexpr auto kStartPatience = 15s;
constexpr auto kControlPatience = 10s;
constexpr auto kPoll = 50ms;

// Returns an empty path when mkdtemp fails, and the constructors treat that as having no folder.
std::filesystem::path makeFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directory(folder / "run");
    // Owner read, write and search only, replacing whatever the umask gave, as a runtime folder is
    // expected to be.
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::filesystem::create_directory(folder / "home");
    return folder;
}

// The variables that point a client at a server; a test's own environment may have any of
// them, and none may lead a program to the machine's own server.
ProgramEnvironment privateEnvironment(const std::filesystem::path& folder,
                                      const std::string& jackName) {
    ProgramEnvironment env;
    // These entries replace any same-named variable the tests have; the bus address names the
    // socket that startBus makes.
    env.set = {"XDG_RUNTIME_DIR=" + (folder / "run").string(), "HOME=" + (folder / "home").string(),
               "JACK_DEFAULT_SERVER=" + jackName,
               "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "bus").string()};
    // Removed outright, so no inherited value can name a server outside the folder.
    env.unset = {"PULSE_SERVER", "PULSE_SINK", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR",
                 "ALSOFT_DRIVERS"};
    return env;
}

// A JACK server name no other test or user has: JACK keeps its sockets machine-wide.
std::string uniqueJackName() {
    // Atomic, so servers made on several threads get distinct numbers; for example, the first name
    // in process 4242 is loadprobe-test-4242-1.
    static std::atomic<int> counter{0};
    return "loadprobe-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Truncates to whole seconds: 15 s gives "15 s", and 1500 ms gives "1 s".
std::string seconds(std::chrono::milliseconds span) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count()) + " s";
}

// Polls every 10 ms until the child is reaped or is no longer this process's child (ECHILD). Past
// the deadline it sends SIGKILL and waits without a limit, retrying on EINTR.
void reap(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The guard matters because kill with 0 would signal the whole process group and -1 would signal
// every process; -1 also marks a process never started or already stopped.
void endProcess(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGCONT);  // a stopped process takes no SIGTERM
    ::kill(pid, SIGTERM);
    reap(pid, 3s);
}

// What a server killed by a test leaves in JACK's machine-wide folder.
void removeJackLeftovers(const std::string& name) {
    std::error_code ec;
    // The error code makes a missing /dev/shm end the loop quietly; any entry whose name contains
    // the server name is removed.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        if (entry.path().filename().string().find(name) != std::string::npos) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

}  // namespace

const char* serverKindName(ServerKind kind) {
    switch (kind) {
        case ServerKind::PipeWire:
            return "PipeWire";
        case ServerKind::PulseAudio:
            return "PulseAudio";
        case ServerKind::Jack:
            return "JACK";
    }
    return "?";
}

SoundServer::SoundServer(ServerKind kind, std::vector<NullSink> sinks)
    : kind_(kind), folder_(makeFolder("loadprobe-server-")), jackName_(uniqueJackName()) {
    // Without a folder there is no socket path or log to use, so nothing is started.
    if (folder_.empty()) {
        whyNot_ = "cannot make a private folder";
        return;
    }
    switch (kind_) {
        case ServerKind::PipeWire:
            startPipeWire();
            break;
        case ServerKind::PulseAudio:
            startPulseAudio();
            break;
        case ServerKind::Jack:
            // JACK takes no null sinks (addSink refuses it), so the sink loop is skipped.
            startJack();
            return;
    }
    for (const NullSink& sink : sinks) {
        // Sinks are added only while the server is up; each failure overwrites whyNot_, so the
        // last failing sink is the one named.
        if (started() && !addSink(sink)) whyNot_ = "the null sink " + sink.name + " did not come";
    }
}

SoundServer::~SoundServer() {
    // The processes are ended before their folder and logs are removed; removal errors are
    // ignored.
    stop();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

ProgramEnvironment SoundServer::environment() const {
    return privateEnvironment(folder_, jackName_);
}

std::vector<pid_t> SoundServer::processes() const {
    std::vector<pid_t> pids;
    for (const Child& child : children_) pids.push_back(child.pid);
    return pids;
}

pid_t SoundServer::mixer() const {
    return children_.empty() ? -1 : children_.front().pid;
}

pid_t SoundServer::spawn(const std::string& program, std::vector<std::string> args,
                         const std::string& logName) {
    ProgramEnvironment changes = environment();
    // Server processes see the same private variables as their clients, plus this one.
    changes.set.push_back("JACK_NO_AUDIO_RESERVATION=1");
    std::vector<std::string> environmentTexts = detail::environmentFor(changes);
    args.insert(args.begin(), program);
    const std::vector<char*> argv = detail::pointersTo(args);
    const std::vector<char*> envp = detail::pointersTo(environmentTexts);
    const std::string log = (folder_ / logName).string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Output and errors share one appended log per name in the folder, which logTail reads when
    // something fails to come up.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A group of its own: a terminal's Ctrl+C aimed at the tests never reaches the server.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 makes the child lead a new group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH, unlike the fixed paths in control; on failure the pid is
    // reported as -1.
    if (posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ProgramRun SoundServer::control(std::vector<std::string> args) const {
    const std::string program = kind_ == ServerKind::Jack ? "/usr/bin/jack_lsp" : "/usr/bin/pactl";
    ProgramEnvironment changes = environment();
    changes.set.push_back("JACK_NO_START_SERVER=1");  // asking never starts a server
    // Standard output is kept, and a probe still running after kControlPatience is killed and
    // reports status -1.
    return runProgram(program, std::move(args), changes, {{}, kControlPatience});
}

bool SoundServer::waitUntil(const std::string& what, std::chrono::milliseconds patience,
                            const std::vector<std::string>& probe) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const Child& child : children_) {
            // A child found to have exited is reaped by this waitpid, and its log explains the
            // failure.
            if (::waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
                whyNot_ = child.name + " ended at start; " + logTail(child.name);
                return false;
            }
        }
        // Exit status 0 from pactl or jack_lsp counts as an answer.
        if (control(probe).status == 0) return true;
        std::this_thread::sleep_for(kPoll);
    }
    // The what argument also names the log that is read, so callers pass the same logName they
    // spawned with.
    whyNot_ = what + " did not answer within " + seconds(patience) + "; " + logTail(what);
    return false;
}

bool SoundServer::waitForFile(const std::filesystem::path& path) const {
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The end of a process's log, for a message on why the server did not come: the folder goes
// with the test.
std::string SoundServer::logTail(const std::string& logName) const {
    constexpr std::streamoff kTail = 2000;
    std::ifstream in(folder_ / logName, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // For example, a 5000-byte log is read from offset 3000; a log shorter than 2000 bytes is read
    // whole.
    in.seekg(std::max<std::streamoff>(0, size - kTail));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return "the end of its log:\n" + text;
}

bool SoundServer::startBus() {
    const std::filesystem::path socket = folder_ / "bus";
    // With --nofork the spawned child is the daemon itself, so endProcess can stop it by pid.
    bus_ = spawn("dbus-daemon",
                 {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket.string()},
                 "dbus-daemon");
    if (bus_ <= 0 || !waitForFile(socket)) {
        whyNot_ = "the D-Bus session did not start; " + logTail("dbus-daemon");
        return false;
    }
    return true;
}

// The session manager and the pulse server connect to the daemon once, at start: they come
// only once its socket is there.
void SoundServer::startPipeWire() {
    if (!startBus()) return;
    // Each program is recorded in children_ before the next one starts, so stop ends them in
    // reverse order.
    for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse"}) {
        const pid_t pid = spawn(program, {}, program);
        if (pid <= 0) {
            whyNot_ = std::string(program) + " did not start (is it installed?)";
            return;
        }
        children_.push_back({program, pid});
        // The check runs only after pipewire, the first program, because the other two connect to
        // its socket.
        if (children_.size() == 1 && !waitForFile(folder_ / "run" / "pipewire-0")) {
            whyNot_ = "pipewire made no socket within " + seconds(kStartPatience) + "; " +
                      logTail("pipewire");
            return;
        }
    }
    waitUntil("pipewire-pulse", kStartPatience, {"info"});
}

void SoundServer::startPulseAudio() {
    // The -n flag skips the default startup script, so only the native-protocol module loads,
    // which gives pactl its socket; an idle time of -1 keeps the server running with no clients.
    const pid_t pid = spawn("pulseaudio",
                            {"--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
                             "--load=module-native-protocol-unix", "--log-target=stderr"},
                            "pulseaudio");
    if (pid <= 0) {
        whyNot_ = "pulseaudio did not start (is it installed?)";
        return;
    }
    children_.push_back({"pulseaudio", pid});
    waitUntil("pulseaudio", kStartPatience, {"info"});
}

void SoundServer::startJack() {
    // The dummy backend needs no sound hardware.
    const pid_t pid = spawn(
        "jackd", {"-n", jackName_, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "1024"},
        "jackd");
    if (pid <= 0) {
        whyNot_ = "jackd did not start (is it installed?)";
        return;
    }
    children_.push_back({"jackd", pid});
    // An empty probe runs jack_lsp with no arguments against the server named in
    // JACK_DEFAULT_SERVER.
    waitUntil("jackd", kStartPatience, {});
}

bool SoundServer::addSink(const NullSink& sink) {
    if (kind_ == ServerKind::Jack) return false;
    const ProgramRun loaded =
        control({"load-module", "module-null-sink", "sink_name=" + sink.name,
                 "sink_properties=device.description=\"" + sink.description + "\""});
    if (loaded.status != 0) return false;
    // PipeWire makes the node a moment after it answers.
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const ProgramRun listed = control({"list", "short", "sinks"});
        // Tabs on both sides match the whole name column, so a sink named out does not match
        // output.
        if (listed.out.find("\t" + sink.name + "\t") != std::string::npos) return true;
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

bool SoundServer::setDefaultSink(const std::string& name) {
    return kind_ != ServerKind::Jack && control({"set-default-sink", name}).status == 0;
}

void SoundServer::signalAll(int number) {
    // Only the server processes are signalled, never the bus; a stopped process can still be
    // ended, because endProcess sends SIGCONT first.
    for (const Child& child : children_) ::kill(child.pid, number);
}

void SoundServer::stop() {
    // The session manager and the pulse server go before the daemon they serve.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) endProcess(it->pid);
    // Clearing the list and resetting bus_ lets stop run again, for example from the destructor,
    // without signalling anything twice.
    children_.clear();
    endProcess(bus_);
    bus_ = -1;
    if (kind_ == ServerKind::Jack) removeJackLeftovers(jackName_);
}

NoSoundServer::NoSoundServer() : folder_(makeFolder("loadprobe-noserver-")) {}

NoSoundServer::~NoSoundServer() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

ProgramEnvironment NoSoundServer::environment() const {
    // Each call makes a fresh JACK name, so the name never matches a running server.
    return privateEnvironment(folder_, uniqueJackName());
}

}  // namespace loadprobe::testing
