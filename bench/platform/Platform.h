#pragma once

// The operating-system services the benchmark relies on, behind one interface so that the
// engine runs unchanged on the real machine (LinuxPlatform) and on a virtual clock in tests.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loadprobe::platform {

struct CpuidRegs {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Calendar reading of the local clock, field for field what the results file needs.
struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;        // 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// Process priority classes and thread priorities, numbered as the benchmark's log and
// algorithms know them.
enum class PriorityClass : uint32_t { Normal = 0x20, High = 0x80, RealTime = 0x100 };
enum class ThreadPriority : int { Idle = -15, Normal = 0, Highest = 2, TimeCritical = 15 };

// Raised where an identification instruction does not exist on this processor.
struct CpuFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A thread's processor-time clock: what the kernel has given that one thread, readable from
// any thread for as long as that thread has not been joined.
struct ThreadClock {
    int64_t id = 0;
};

// The process holding a folder (Platform::holdFolder): its id and the command name the
// system knows it by.
struct FolderHolder {
    int pid = 0;
    std::string program;
};

// Error numbers returned by the file calls: 0 for success, otherwise an errno value.
inline constexpr int kNoError = 0;

class Platform {
public:
    virtual ~Platform() = default;

    // Milliseconds since an arbitrary start, wrapping at 2^32.
    virtual uint32_t tickCount() = 0;
    // High-resolution counter and its ticks per second (0 when there is none).
    virtual uint64_t perfCounter() = 0;
    virtual uint64_t perfFrequency() = 0;
    virtual void sleep(uint32_t ms) = 0;
    // System timer resolution requests; always balanced by the caller.
    virtual void timeBeginPeriod(uint32_t ms) = 0;
    virtual void timeEndPeriod(uint32_t ms) = 0;
    virtual LocalTime localTime() = 0;

    // Processor identification. cpuid() throws CpuFault where the instruction does not exist.
    virtual bool hasCpuid() = 0;
    virtual CpuidRegs cpuid(uint32_t leaf) = 0;
    // CPUID (to serialise) followed by RDTSC; 0 where there is no time-stamp counter.
    virtual bool hasStampCounter() = 0;
    virtual uint64_t serialisedStamp() = 0;
    virtual uint32_t processorCount() = 0;
    // Bytes of memory the system can still give the process without swapping; 0 = unknown.
    virtual uint64_t availableMemory() = 0;

    // Priorities of the process and of the calling thread. A refused change is not an
    // error: the caller goes on at whatever the system granted.
    virtual void setProcessPriority(PriorityClass cls) = 0;
    virtual PriorityClass processPriority() = 0;
    virtual void setThreadPriority(ThreadPriority prio) = 0;
    virtual ThreadPriority threadPriority() = 0;

    // Affinity of the calling thread, as processor numbers.
    virtual std::vector<int> threadAffinity() = 0;
    virtual bool setThreadAffinity(std::span<const int> processors) = 0;

    // The processor-time clock of a running thread; nothing where the system cannot tell a
    // thread's processor time.
    virtual std::optional<ThreadClock> threadClock(std::thread& thread) = 0;
    // That thread's processor time so far, in nanoseconds; false when it cannot be read.
    // Allocates nothing and never waits: the load meter reads it at every sample.
    virtual bool readThreadClock(ThreadClock clock, uint64_t& ns) = 0;

    // Opens the file if it exists, else creates it, writes every piece at its end with one
    // write each, and closes it again. Returns kNoError or an errno value.
    virtual int appendToFile(const std::string& path, std::span<const std::string_view> pieces) = 0;
    // Replaces the file with the bytes as one step: they go to a temporary file in the same
    // folder, reach the disk, and only then take the name. On any failure the name keeps
    // what it had (or stays absent) and no temporary is left. A device or FIFO under the name
    // is written into instead. Returns kNoError or an errno value.
    virtual int writeFile(const std::string& path, std::string_view bytes) = 0;
    // Returns kNoError, ENOENT when there was no such file, or another errno value. As every
    // write: a symbolic link is followed and what it names is removed, and a device or FIFO is
    // left as it is (kNoError), as writeFile writes into it.
    virtual int removeFile(const std::string& path) = 0;
    // Removes the name itself: a symbolic link goes and what it names stays; a device or FIFO is
    // left as it is (kNoError). Returns kNoError, ENOENT when there was no such name, or another
    // errno value.
    virtual int removeName(const std::string& path) = 0;
    // Holds the folder exclusively for this platform's life, without waiting: whatever its
    // files are renamed or removed to, one holder per folder. Returns kNoError when held (or
    // already held here), EWOULDBLOCK when another process holds it, or the errno value of a
    // failed open. Creates nothing.
    virtual int holdFolder(const std::string& folder) = 0;
    // The live process that holds the folder, as the system knows it; nothing when none does
    // (a holder that died has let go) or when the system cannot tell.
    virtual std::optional<FolderHolder> folderHolder(const std::string& folder) = 0;
    // The system's message text for an error number.
    virtual std::string errorText(int error) = 0;
};

}  // namespace loadprobe::platform
