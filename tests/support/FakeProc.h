#pragma once

// A small stand-in for /proc in a scratch folder: one folder per process with its "stat" and
// "comm", owned by the process's user, as the kernel lays them out.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace loadprobe::testing {

class FakeProc {
public:
    FakeProc()
        : root_(std::filesystem::temp_directory_path() /
                ("loadprobe-proc-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter()++))) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~FakeProc() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FakeProc(const FakeProc&) = delete;
    FakeProc& operator=(const FakeProc&) = delete;

    std::string root() const { return root_.string(); }

    // A process of that name and user whose threads have used utime + stime clock ticks.
    void add(pid_t pid, const std::string& name, uid_t user, uint64_t utime, uint64_t stime) {
        const std::filesystem::path folder = root_ / std::to_string(pid);
        std::filesystem::create_directories(folder);
        write(folder / "comm", name + "\n");
        setTicks(pid, name, utime, stime);
        if (::chown(folder.c_str(), user, static_cast<gid_t>(-1)) != 0) {
            throw std::filesystem::filesystem_error(
                "chown", folder, std::error_code(errno, std::generic_category()));
        }
    }

    // Rewrites the stat line as the kernel does: pid, (comm), state, then the numbers.
    void setTicks(pid_t pid, const std::string& name, uint64_t utime, uint64_t stime) {
        write(root_ / std::to_string(pid) / "stat",
              std::to_string(pid) + " (" + name + ") S 1 100 100 0 -1 4194560 2000 0 3 0 " +
                  std::to_string(utime) + " " + std::to_string(stime) +
                  " 0 0 20 0 5 0 12345 100000000 2000 18446744073709551615 1 1 0 0 0 0 0 4096 "
                  "17664 0 0 0 17 1 0 0 0 0 0\n");
    }

    // The environment the process started with, "NAME=value" entries.
    void setEnvironment(pid_t pid, const std::vector<std::string>& entries) {
        std::string bytes;
        for (const std::string& entry : entries) bytes += entry + '\0';
        write(root_ / std::to_string(pid) / "environ", bytes);
    }

    void remove(pid_t pid) { std::filesystem::remove_all(root_ / std::to_string(pid)); }

    // Anything at all in the stat file.
    void setStat(pid_t pid, const std::string& text) {
        write(root_ / std::to_string(pid) / "stat", text);
    }

private:
    static int& counter() {
        static int count = 0;
        return count;
    }
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    std::filesystem::path root_;
};

}  // namespace loadprobe::testing
