#pragma once

// Runs one of our programs as a user would, in a child process, and keeps what it printed on
// standard output and standard error apart.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace loadprobe::testing {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not start or did not exit normally
    std::string out;
    std::string err;
};

struct ProgramEnvironment {
    std::vector<std::string> set;    // NAME=value, over what the tests have
    std::vector<std::string> unset;  // NAME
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
        for (const auto& pair : changes.set)
            replaced |= named(entry, pair.substr(0, pair.find('=')));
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

}  // namespace detail

// Runs `program` with `args` in the current directory and waits for it.
inline ProgramRun runProgram(const std::string& program, std::vector<std::string> args,
                             const ProgramEnvironment& changes = {}) {
    detail::File out(std::tmpfile(), &std::fclose);
    detail::File err(std::tmpfile(), &std::fclose);
    if (!out || !err) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err.get()), STDERR_FILENO);

    args.insert(args.begin(), program);
    std::vector<std::string> environment = detail::environmentFor(changes);
    const std::vector<char*> argv = detail::pointersTo(args);
    const std::vector<char*> envp = detail::pointersTo(environment);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};

    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = detail::readAll(out.get());
    run.err = detail::readAll(err.get());
    return run;
}

}  // namespace loadprobe::testing
