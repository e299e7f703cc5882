#include "platform/LinuxPlatform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/FileWrites.h"
#include "platform/Format.h"

#if defined(__x86_64__) || defined(__i386__)
#define LOADPROBE_X86 1
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace loadprobe::platform {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr uint64_t kNsPerMs = 1'000'000;

uint64_t readClockNs(clockid_t id) {
    timespec now{};
    clock_gettime(id, &now);
    return static_cast<uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

// ---- Processor identification

#ifdef LOADPROBE_X86
// Asked once: the answer cannot change, and asking runs CPUID, which traps to the hypervisor
// in a virtual machine.
bool cpuidPresent() {
    static const bool present = __get_cpuid_max(0, nullptr) != 0;
    return present;
}

bool stampCounterPresent() {
    if (!cpuidPresent() || __get_cpuid_max(0, nullptr) < 1) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned kTscBit = 1u << 4;
    return (edx & kTscBit) != 0;
}
#endif

// ---- Processor sets

// A processor set sized at run time, so that machines with more processors than a fixed
// cpu_set_t holds still work.
class CpuSet {
public:
    explicit CpuSet(int processors)
        : set_(CPU_ALLOC(processors)), size_(CPU_ALLOC_SIZE(processors)) {
        if (!set_) throw std::bad_alloc();
        CPU_ZERO_S(size_, set_.get());
    }
    cpu_set_t* get() { return set_.get(); }
    size_t size() const { return size_; }
    int capacity() const { return static_cast<int>(size_ * 8); }
    void add(int processor) { CPU_SET_S(static_cast<size_t>(processor), size_, set_.get()); }
    bool has(int processor) const {
        return CPU_ISSET_S(static_cast<size_t>(processor), size_, set_.get());
    }

private:
    struct Free {
        void operator()(cpu_set_t* set) const { CPU_FREE(set); }
    };
    std::unique_ptr<cpu_set_t, Free> set_;
    size_t size_;
};

// The processors the calling thread may run on; the kernel refuses a set smaller than its own
// processor mask, so grow until it fits.
std::vector<int> allowedProcessors() {
    for (int capacity = 1024;; capacity *= 2) {
        CpuSet set(capacity);
        if (sched_getaffinity(0, set.size(), set.get()) != 0) {
            if (errno == EINVAL && capacity < (1 << 20)) continue;
            return {};
        }
        std::vector<int> processors;
        for (int cpu = 0; cpu < set.capacity(); ++cpu) {
            if (set.has(cpu)) processors.push_back(cpu);
        }
        return processors;
    }
}

// ---- Scheduling

// The class and the priority each thread last asked for. Both belong to the thread: the class
// the main thread takes to measure the clock must not leak into a thread that sets its own
// priority at that moment, or that thread would stay real-time after the main thread has long
// gone back to normal. A new thread's requests start at normal class and normal priority,
// whatever its creator asked for.
thread_local PriorityClass requestedClass = PriorityClass::Normal;
thread_local ThreadPriority requestedThreadPriority = ThreadPriority::Normal;

enum class Schedule { FirstInFirstOut, Raised, Normal, Idle };

Schedule scheduleFor(PriorityClass cls, ThreadPriority prio) {
    // The thread's own extremes decide first: a time-critical thread must preempt everything,
    // and an idle thread must never outrank real work, whatever class it runs in.
    if (prio == ThreadPriority::TimeCritical) return Schedule::FirstInFirstOut;
    if (prio == ThreadPriority::Idle) return Schedule::Idle;
    if (cls == PriorityClass::RealTime) return Schedule::FirstInFirstOut;
    if (cls == PriorityClass::High || prio == ThreadPriority::Highest) return Schedule::Raised;
    return Schedule::Normal;
}

bool setPolicy(int policy, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

// Without privilege a thread may lower its nice value only as far as RLIMIT_NICE allows, so
// take the value nearest to the one wanted that the system grants.
void setNice(int wanted) {
    const auto thread = static_cast<id_t>(gettid());
    for (int nice = wanted; nice <= 0; ++nice) {
        if (setpriority(PRIO_PROCESS, thread, nice) == 0) return;
    }
}

// Every change is best effort: a refused one leaves the thread as it was.
void applySchedule(Schedule schedule) {
    constexpr int kRaisedNice = -10;
    switch (schedule) {
        case Schedule::FirstInFirstOut:
            setPolicy(SCHED_FIFO, sched_get_priority_max(SCHED_FIFO));
            break;
        case Schedule::Idle:
            setPolicy(SCHED_IDLE, 0);
            break;
        case Schedule::Raised:
            setPolicy(SCHED_OTHER, 0);
            setNice(kRaisedNice);
            break;
        case Schedule::Normal:
            setPolicy(SCHED_OTHER, 0);
            setNice(0);
            break;
    }
}

// ---- Files

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now, so that a failure the system reports only at close is not lost.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? kNoError : errno;
    }

private:
    int fd_;
};

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
    return std::string(buffer) + "/" + path;
}

// A FIFO without a reader under the name is refused (ENXIO) rather than waited on: the log
// must never stop the benchmark.
int openForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// The process holding a whole-file lock on the file, from the kernel's own table of the
// locks that are held: only a live process is listed, so a holder that died never shows.
// Lines read "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device in hexadecimal;
// a waiter's line carries "->" and is passed over.
std::optional<int> flockHolder(dev_t device, ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string file = format("%02x:%02x:%llu", ::major(device), ::minor(device),
                                    static_cast<unsigned long long>(inode));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advice, mode, place;
        int pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (fields >> advice >> mode >> pid >> place && place == file && pid > 0) return pid;
    }
    return std::nullopt;
}

// The command name a process runs under; empty once it has gone.
std::string commandName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

// ---- Time

uint32_t LinuxPlatform::tickCount() {
    return static_cast<uint32_t>(readClockNs(CLOCK_MONOTONIC) / kNsPerMs);
}

uint64_t LinuxPlatform::perfCounter() {
    return readClockNs(CLOCK_MONOTONIC_RAW);
}

uint64_t LinuxPlatform::perfFrequency() {
    return kNsPerSecond;
}

void LinuxPlatform::sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime LinuxPlatform::localTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    LocalTime time;
    time.year = static_cast<uint16_t>(parts.tm_year + 1900);
    time.month = static_cast<uint16_t>(parts.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    time.day = static_cast<uint16_t>(parts.tm_mday);
    time.hour = static_cast<uint16_t>(parts.tm_hour);
    time.minute = static_cast<uint16_t>(parts.tm_min);
    time.second = static_cast<uint16_t>(parts.tm_sec);
    time.milliseconds = static_cast<uint16_t>(static_cast<uint64_t>(now.tv_nsec) / kNsPerMs);
    return time;
}

// ---- Processor

#ifdef LOADPROBE_X86
bool LinuxPlatform::hasCpuid() {
    return cpuidPresent();
}

CpuidRegs LinuxPlatform::cpuid(uint32_t leaf) {
    if (!cpuidPresent()) throw CpuFault("CPUID is not available");
    CpuidRegs regs;
    __cpuid_count(leaf, 0, regs.eax, regs.ebx, regs.ecx, regs.edx);
    return regs;
}

bool LinuxPlatform::hasStampCounter() {
    static const bool present = stampCounterPresent();
    return present;
}

uint64_t LinuxPlatform::serialisedStamp() {
    if (!hasStampCounter()) return 0;
    // CPUID waits for every earlier instruction to finish, so the stamp is not read early.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    return __rdtsc();
}
#else
bool LinuxPlatform::hasCpuid() {
    return false;
}
CpuidRegs LinuxPlatform::cpuid(uint32_t) {
    throw CpuFault("CPUID is not available");
}
bool LinuxPlatform::hasStampCounter() {
    return false;
}
uint64_t LinuxPlatform::serialisedStamp() {
    return 0;
}
#endif

uint32_t LinuxPlatform::processorCount() {
    return static_cast<uint32_t>(allowedProcessors().size());
}

// ---- Priorities

void LinuxPlatform::setProcessPriority(PriorityClass cls) {
    requestedClass = cls;
    applySchedule(scheduleFor(cls, requestedThreadPriority));
}

PriorityClass LinuxPlatform::processPriority() {
    return requestedClass;
}

void LinuxPlatform::setThreadPriority(ThreadPriority prio) {
    requestedThreadPriority = prio;
    applySchedule(scheduleFor(requestedClass, prio));
}

ThreadPriority LinuxPlatform::threadPriority() {
    return requestedThreadPriority;
}

// ---- Affinity

std::vector<int> LinuxPlatform::threadAffinity() {
    return allowedProcessors();
}

bool LinuxPlatform::setThreadAffinity(std::span<const int> processors) {
    if (processors.empty()) return false;
    int highest = 0;
    for (const int cpu : processors) {
        if (cpu < 0) return false;
        highest = std::max(highest, cpu);
    }
    CpuSet set(highest + 1);
    for (const int cpu : processors) set.add(cpu);
    return sched_setaffinity(0, set.size(), set.get()) == 0;
}

// ---- Thread processor time

std::optional<ThreadClock> LinuxPlatform::threadClock(std::thread& thread) {
    clockid_t id{};
    if (!thread.joinable() || pthread_getcpuclockid(thread.native_handle(), &id) != 0) {
        return std::nullopt;
    }
    return ThreadClock{static_cast<int64_t>(id)};
}

// A thread's CPU clock is kept by the scheduler, whatever speed the processor runs at.
bool LinuxPlatform::readThreadClock(ThreadClock clock, uint64_t& ns) {
    timespec time{};
    if (clock_gettime(static_cast<clockid_t>(clock.id), &time) != 0) return false;
    ns = static_cast<uint64_t>(time.tv_sec) * kNsPerSecond + static_cast<uint64_t>(time.tv_nsec);
    return true;
}

// ---- Files

int LinuxPlatform::appendToFile(const std::string& path, std::span<const std::string_view> pieces) {
    FileDescriptor file(openForAppend(path));
    if (file.get() < 0) return errno;
    if (::lseek(file.get(), 0, SEEK_END) < 0) return errno;
    for (const auto piece : pieces) {
        if (const int error = writeAll(file.get(), piece); error != kNoError) return error;
    }
    return file.close();
}

int LinuxPlatform::writeFile(const std::string& path, std::string_view bytes) {
    return writeWhole(path, bytes);
}

int LinuxPlatform::removeFile(const std::string& path) {
    // As every write: a link is followed, and a device or FIFO is never removed.
    const std::string target = linkTarget(path);
    if (isSpecialFile(target)) return kNoError;
    return ::unlink(target.c_str()) == 0 ? kNoError : errno;
}

int LinuxPlatform::removeName(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    const bool special = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) ||
                         S_ISSOCK(info.st_mode);
    if (special) return kNoError;
    return ::unlink(path.c_str()) == 0 ? kNoError : errno;
}

int LinuxPlatform::holdFolder(const std::string& folder) {
    std::string key = absolutePath(folder);
    if (heldFolders_.contains(key)) return kNoError;
    // A folder opened for reading takes a lock on a read-only file system as well.
    FileDescriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.get() < 0) return errno;
    if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) return errno;
    heldFolders_.emplace(std::move(key), held.release());
    return kNoError;
}

std::optional<FolderHolder> LinuxPlatform::folderHolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    const std::optional<int> pid = flockHolder(info.st_dev, info.st_ino);
    if (!pid) return std::nullopt;
    return FolderHolder{*pid, commandName(*pid)};
}

LinuxPlatform::~LinuxPlatform() {
    for (const auto& [path, fd] : heldFolders_) ::close(fd);
}

std::string LinuxPlatform::errorText(int error) {
    return writeErrorText(error);
}

// MemAvailable counts what the kernel can hand out without swapping, reclaimable caches
// included; kernels before 3.14 do not report it, and then nothing is known.
uint64_t LinuxPlatform::availableMemory() {
    std::unique_ptr<FILE, decltype(&std::fclose)> info(std::fopen("/proc/meminfo", "re"),
                                                       &std::fclose);
    if (!info) return 0;
    char line[128];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, info.get()) != nullptr) {
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) return kb * 1024;
    }
    return 0;
}

}  // namespace loadprobe::platform
