/*
 * Sums the processor time, user plus system, of a set of processes as the kernel reports it.
 * readProcessTimes parses each <procRoot>/<pid>/stat with statTicks and turns clock ticks into
 * nanoseconds; readProcessClocks asks each process's processor-time clock and falls back to the
 * stat file only for a process whose clock cannot be read. Both stop at the first process that
 * cannot be read and return no total, with a one-line reason built from the server texts.
 * ownProcessTimeNs takes this process's time from getrusage instead.
 */
#include "platform/ProcessTimes.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Format.h"
#include "platform/ServerTexts.h"

namespace loadprobe::platform {

namespace {

// After the name's closing parenthesis: state (field 3) ... utime (14), stime (15).
constexpr size_t kFieldsBeforeUtime = 11;

// Skips leading spaces and newlines, returns the run of non-blank characters after them and leaves
// rest just past it; returns empty when only blanks remain. For " S 1 2" it returns "S" and leaves
// " 1 2".
std::string_view nextField(std::string_view& rest) {
    constexpr std::string_view kBlanks = " \n";
    const size_t start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return {};
    rest.remove_prefix(start);
    // find_first_of gives npos when the field runs to the end of the text, so min clips it to the
    // length.
    const size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

// Accepts only a field made wholly of decimal digits that fits in 64 bits: an empty field, a sign,
// trailing characters or overflow give nothing.
std::optional<uint64_t> number(std::string_view field) {
    uint64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

uint64_t ticksToNs(uint64_t ticks) {
    // Ticks per second are read once; at 100 per second each tick is 10000000 ns, so 250 ticks
    // give 2.5 s.
    static const auto perSecond = static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
    return ticks * (1000000000ull / perSecond);
}

uint64_t timevalNs(const timeval& time) {
    return static_cast<uint64_t>(time.tv_sec) * 1000000000ull +
           static_cast<uint64_t>(time.tv_usec) * 1000ull;
}

}  // namespace

std::optional<uint64_t> statTicks(std::string_view stat) {
    const size_t open = stat.find('(');
    // The last ')' is used, not the first, because the command name inside the parentheses may
    // hold ')' and blanks itself.
    const size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    std::string_view rest = stat.substr(close + 1);
    // Skips the state field and the ten after it; a text with fewer fields is not a stat line.
    for (size_t i = 0; i < kFieldsBeforeUtime; ++i) {
        if (nextField(rest).empty()) return std::nullopt;
    }
    const std::optional<uint64_t> user = number(nextField(rest));
    const std::optional<uint64_t> system = number(nextField(rest));
    if (!user || !system) return std::nullopt;
    return *user + *system;
}

ProcessTimes readProcessTimes(const std::string& procRoot, const std::vector<pid_t>& pids) {
    uint64_t total = 0;
    for (const pid_t pid : pids) {
        const std::string path = procRoot + "/" + std::to_string(pid) + "/stat";
        std::ifstream file(path);
        if (!file) {
            // errno is taken at once; ENOENT or ESRCH mean the process has exited, any other error
            // is reported with the system's text.
            const int error = errno;
            if (error == ENOENT || error == ESRCH)
                return {std::nullopt, format(text::kProcessGone, pid)};
            return {std::nullopt, format(text::kProcessUnreadable, pid, std::strerror(error))};
        }
        const std::string stat{std::istreambuf_iterator<char>(file), {}};
        // A process that ends between the open and the read leaves nothing to read.
        if (stat.empty()) return {std::nullopt, format(text::kProcessGone, pid)};
        const std::optional<uint64_t> ticks = statTicks(stat);
        if (!ticks) return {std::nullopt, format(text::kProcessStatMalformed, pid, path.c_str())};
        total += ticksToNs(*ticks);
    }
    return {total, {}};
}

ProcessTimes readProcessClocks(const std::string& procRoot, const std::vector<pid_t>& pids) {
    uint64_t total = 0;
    for (const pid_t pid : pids) {
        clockid_t clock{};
        timespec time{};
        // clock_getcpuclockid returns its error number instead of setting errno. ESRCH ends the
        // sum; any other failure, or a failing clock_gettime, sends just this process to the stat
        // file, to the tick only.
        const int error = ::clock_getcpuclockid(pid, &clock);
        if (error == ESRCH) return {std::nullopt, format(text::kProcessGone, pid)};
        if (error == 0 && ::clock_gettime(clock, &time) == 0) {
            total += static_cast<uint64_t>(time.tv_sec) * 1000000000ull +
                     static_cast<uint64_t>(time.tv_nsec);
            continue;
        }
        const ProcessTimes fromStat = readProcessTimes(procRoot, {pid});
        if (!fromStat.ns) return fromStat;
        total += *fromStat.ns;
    }
    return {total, {}};
}

uint64_t ownProcessTimeNs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return timevalNs(usage.ru_utime) + timevalNs(usage.ru_stime);
}

}  // namespace loadprobe::platform
