#pragma once

// The processor time of whole processes (every thread of theirs, user and system time), as the
// kernel keeps it in /proc.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loadprobe::platform {

// utime + stime, in clock ticks, from the text of a /proc/<pid>/stat file; nothing when the text
// is not of that form. The name between the parentheses may hold anything, ')' and blanks too.
std::optional<uint64_t> statTicks(std::string_view stat);

// The processor time that the processes have used, summed, in nanoseconds.
struct ProcessTimes {
    std::optional<uint64_t> ns;  // nothing when one of them could not be read
    std::string why;             // then why not, in one line
};

// Reads <procRoot>/<pid>/stat for each process: to the clock tick (10 ms as a rule).
ProcessTimes readProcessTimes(const std::string& procRoot, const std::vector<pid_t>& pids);

// The same time to the nanosecond, from each process's processor-time clock (the kernel's own
// sum, whose clock ticks /proc/<pid>/stat shows); a process whose clock cannot be read is read
// from <procRoot>/<pid>/stat instead. A short set on a lightly loaded server uses less than a
// tick, which would read as nothing.
ProcessTimes readProcessClocks(const std::string& procRoot, const std::vector<pid_t>& pids);

// This process's own processor time, every thread of it, in nanoseconds.
uint64_t ownProcessTimeNs();

}  // namespace loadprobe::platform
