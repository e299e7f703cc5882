#pragma once

// Runs one of our programs as a user would, in a child process, and keeps what it printed on
// standard output and standard error apart.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace loadprobe::testing {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not start or did not exit normally
    std::string out;
    std::string err;
    bool killed = false;  // it outlasted its patience and was killed
};

struct ProgramEnvironment {
    std::vector<std::string> set;    // NAME=value, over what the tests have
    std::vector<std::string> unset;  // NAME
};

struct ProgramLimits {
    // Standard output goes to this file (an existing one, such as /dev/full) instead of being
    // kept in ProgramRun::out.
    std::string stdoutPath;
    // Killed once it has run this long, so that a program waiting on a FIFO fails the test
    // instead of hanging it; zero waits as long as it takes.
    std::chrono::milliseconds patience{0};
};

namespace detail {

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

inline std::string readAll(FILE* file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
    return text;
}

inline bool named(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

inline std::vector<std::string> environmentFor(const ProgramEnvironment& changes) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& name : changes.unset) replaced |= named(entry, name);
        for (const auto& pair : changes.set) {
            replaced |= named(entry, pair.substr(0, pair.find('=')));
        }
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), changes.set.begin(), changes.set.end());
    return entries;
}

inline std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child; kills it once patience (when not zero) has passed.
inline int waitFor(pid_t child, std::chrono::milliseconds patience, bool& killed) {
    int wstatus = 0;
    if (patience.count() == 0) {
        while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
        }
        return wstatus;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (waitpid(child, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            killed = true;
            kill(child, SIGKILL);
            while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return wstatus;
}

}  // namespace detail

// One of our programs started in the current directory and left running, for a test that acts
// on it meanwhile (signals it, kills it); killed when the object goes while it still runs.
class StartedProgram {
public:
    StartedProgram(const std::string& program, std::vector<std::string> args,
                   const ProgramEnvironment& changes = {}, const std::string& stdoutPath = {}) {
        if (!out_ || !err_) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (stdoutPath.empty()) {
            posix_spawn_file_actions_adddup2(&actions, fileno(out_.get()), STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY,
                                             0);
        }
        posix_spawn_file_actions_adddup2(&actions, fileno(err_.get()), STDERR_FILENO);

        args.insert(args.begin(), program);
        std::vector<std::string> environment = detail::environmentFor(changes);
        const std::vector<char*> argv = detail::pointersTo(args);
        const std::vector<char*> envp = detail::pointersTo(environment);
        if (posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
            0) {
            child_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~StartedProgram() {
        if (child_ <= 0) return;
        kill(child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return child_ > 0; }
    void signal(int number) const { kill(child_, number); }

    // Waits for the end, killing it once patience (when not zero) has passed.
    ProgramRun wait(std::chrono::milliseconds patience = {}) {
        if (child_ <= 0) return {};
        ProgramRun run;
        const int wstatus = detail::waitFor(child_, patience, run.killed);
        child_ = -1;
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        run.out = detail::readAll(out_.get());
        run.err = detail::readAll(err_.get());
        return run;
    }

private:
    detail::File out_{std::tmpfile(), &std::fclose};
    detail::File err_{std::tmpfile(), &std::fclose};
    pid_t child_ = -1;
};

// Runs `program` with `args` in the current directory and waits for it.
inline ProgramRun runProgram(const std::string& program, std::vector<std::string> args,
                             const ProgramEnvironment& changes = {},
                             const ProgramLimits& limits = {}) {
    StartedProgram started(program, std::move(args), changes, limits.stdoutPath);
    return started.wait(limits.patience);
}

}  // namespace loadprobe::testing
