#include "engine/SessionIdleCounter.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "engine/IdleLoop.h"

namespace loadprobe::engine {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;

// What the helper's leader tells this process once, on its status pipe.
constexpr char kCounting = 'R';
constexpr char kWeightRefused = 'W';
constexpr char kFailed = 'F';

// The kernel lets a user change a session's weight only every tenth of a second, machine-wide;
// a helper that meets another session's change retries for a while.
constexpr int kWeightTries = 20;
constexpr timespec kWeightRetryPause{0, 20'000'000};

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

bool openPipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read = UniqueFd(fds[0]);
    pipe.write = UniqueFd(fds[1]);
    return true;
}

// The memory this process shares with the helper: the run flag, then one slot per counting
// process with its count and its process id, each on a cache line of its own.
struct alignas(64) Control {
    std::atomic<bool> running{true};
};
struct alignas(64) CounterSlot {
    std::atomic<uint64_t> count{0};
    std::atomic<int> pid{0};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "shared between processes, the atomics must not take a lock of this process");

class SharedBlock {
public:
    explicit SharedBlock(std::size_t counters)
        : bytes_(sizeof(Control) + counters * sizeof(CounterSlot)),
          memory_(
              ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {
        if (!valid()) return;
        std::construct_at(&control());
        for (auto& slot : slots(counters)) std::construct_at(&slot);
    }
    ~SharedBlock() {
        if (valid()) ::munmap(memory_, bytes_);
    }
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    bool valid() const { return memory_ != MAP_FAILED; }
    Control& control() const { return *static_cast<Control*>(memory_); }
    std::span<CounterSlot> slots(std::size_t counters) const {
        auto* first = reinterpret_cast<CounterSlot*>(static_cast<char*>(memory_) + sizeof(Control));
        return {first, counters};
    }

private:
    std::size_t bytes_;
    void* memory_;
};

// ---- In the helper's processes, forked from a process with threads: system calls and the
// loop, and nothing that could wait for a lock another thread of the benchmark held

// Dies with the parent; false when the parent has already gone.
bool dieWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return ::getppid() == parent;
}

// Signal dispositions and the blocked mask come from the benchmark's process; the helper
// wants the defaults, so that the benchmark's stop signal ends it like any process.
void defaultSignals() {
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Closes every inherited descriptor except `a` and `b` (a < b), so that the helper holds no
// file, lock or pipe end of the benchmark.
void closeAllBut(int a, int b) {
    if (a > b) std::swap(a, b);
    if (a > 0) ::close_range(0, static_cast<unsigned>(a - 1), 0);
    if (b > a + 1) ::close_range(static_cast<unsigned>(a + 1), static_cast<unsigned>(b - 1), 0);
    ::close_range(static_cast<unsigned>(b + 1), ~0U, 0);
}

bool takeLowestSessionWeight() {
    for (int attempt = 0; attempt < kWeightTries; ++attempt) {
        const int fd = ::open("/proc/self/autogroup", O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, "19", 2) == 2;
        const int error = errno;
        ::close(fd);
        if (written) return true;
        if (error != EAGAIN) return false;
        ::nanosleep(&kWeightRetryPause, nullptr);
    }
    return false;
}

void tell(int fd, char status) {
    while (::write(fd, &status, 1) < 0 && errno == EINTR) {
    }
}

// One counting process: the leader pins it and gives it idle priority from outside, so that
// starting never waits for an idle-priority process to be given a processor.
[[noreturn]] void count(pid_t leader, Control& control, CounterSlot& slot, IdleLoopBody& iterate) {
    if (!dieWithParent(leader)) ::_exit(1);
    uint64_t work = kWorkSeed;
    while (control.running.load(std::memory_order_relaxed)) iterate(slot.count, work);
    iterate.keep(work);
    ::_exit(0);
}

// As the in-process counter's threads: one processor each, at idle priority. A refused change
// is not an error, as there.
void placeCounter(pid_t pid, int processor) {
    if (processor >= 0 && processor < CPU_SETSIZE) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        ::sched_setaffinity(pid, sizeof set, &set);
    }
    const sched_param param{};
    ::sched_setscheduler(pid, SCHED_IDLE, &param);
}

void endCounters(Control& control, std::span<CounterSlot> slots) {
    control.running.store(false, std::memory_order_relaxed);
    for (auto& slot : slots) {
        const pid_t pid = slot.pid.load(std::memory_order_relaxed);
        if (pid > 0) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

struct HelperSetup {
    pid_t parent;
    int watchFd;   // read end: end-of-file when the benchmark has gone or wants the helper gone
    int statusFd;  // write end: one status byte
    Control& control;
    std::span<CounterSlot> slots;
    std::span<const int> processors;
    IdleLoopBody& iterate;
};

// Starts one counting process per processor; false when one could not start.
bool startCounters(const HelperSetup& s) {
    const pid_t leader = ::getpid();
    for (std::size_t i = 0; i < s.processors.size(); ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(s.statusFd);
            ::close(s.watchFd);
            count(leader, s.control, s.slots[i], s.iterate);
        }
        if (pid < 0) return false;
        placeCounter(pid, s.processors[i]);
        s.slots[i].pid.store(pid, std::memory_order_relaxed);
    }
    return true;
}

// The helper's leader: a session of its own at the lowest weight, one counting process per
// processor, then it waits for the benchmark to close its pipe.
[[noreturn]] void leadHelper(const HelperSetup& s) {
    if (!dieWithParent(s.parent)) ::_exit(1);
    defaultSignals();
    closeAllBut(s.watchFd, s.statusFd);
    if (::setsid() < 0) {
        tell(s.statusFd, kFailed);
        ::_exit(1);
    }
    // The session keeps its full weight until everything is in place, so that starting does not
    // wait on a busy machine; the lowest weight comes last.
    char status = kCounting;
    if (!startCounters(s)) {
        status = kFailed;
    } else if (!takeLowestSessionWeight()) {
        status = kWeightRefused;
    }
    if (status != kCounting) {
        endCounters(s.control, s.slots);
        tell(s.statusFd, status);
        ::_exit(1);
    }
    tell(s.statusFd, kCounting);
    ::close(s.statusFd);
    char byte = 0;
    while (::read(s.watchFd, &byte, 1) < 0 && errno == EINTR) {
    }
    endCounters(s.control, s.slots);
    ::_exit(0);
}

bool readCpuClock(clockid_t clock, uint64_t& ns) {
    timespec time{};
    if (::clock_gettime(clock, &time) != 0) return false;
    ns = static_cast<uint64_t>(time.tv_sec) * kNsPerSecond + static_cast<uint64_t>(time.tv_nsec);
    return true;
}

}  // namespace

// ---- In the benchmark's process

class SessionIdleCounter::Helper {
public:
    enum class Start { Counting, WeightRefused, Failed };

    Helper(platform::Platform& platform, std::vector<int> processors)
        : processors_(std::move(processors)), shared_(processors_.size()), iterate_(platform) {}
    ~Helper() { stop(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    Start start();
    void stop();
    uint64_t takeCount();
    bool idleTime(uint64_t& ns) const;
    bool readsProcessorTime() const { return !clocks_.empty(); }
    uint32_t counters() const { return static_cast<uint32_t>(processors_.size()); }
    int pid() const { return pid_; }
    std::vector<int> counterPids() const;

private:
    Start awaitStatus();
    void clocksOfCounters();

    std::vector<int> processors_;
    SharedBlock shared_;
    IdleLoopBody iterate_;
    UniqueFd watch_;  // this process's end of the helper's watch pipe
    pid_t pid_ = 0;
    UniqueFd status_;
    std::vector<clockid_t> clocks_;  // one per counting process, or none
};

SessionIdleCounter::Helper::Start SessionIdleCounter::Helper::start() {
    Pipe watch;
    Pipe status;
    if (processors_.empty() || !shared_.valid() || !openPipe(watch) || !openPipe(status)) {
        return Start::Failed;
    }
    const HelperSetup setup{::getpid(),
                            watch.read.get(),
                            status.write.get(),
                            shared_.control(),
                            shared_.slots(processors_.size()),
                            processors_,
                            iterate_};
    const pid_t pid = ::fork();
    if (pid == 0) leadHelper(setup);
    if (pid < 0) return Start::Failed;
    pid_ = pid;
    watch_ = std::move(watch.write);
    status_ = std::move(status.read);
    // The helper's ends close here, so that its death reads as end-of-file on the status pipe.
    watch.read.reset();
    status.write.reset();
    const Start started = awaitStatus();
    if (started != Start::Counting) {
        stop();
        return started;
    }
    clocksOfCounters();
    return started;
}

SessionIdleCounter::Helper::Start SessionIdleCounter::Helper::awaitStatus() {
    char byte = 0;
    ssize_t got = 0;
    while ((got = ::read(status_.get(), &byte, 1)) < 0 && errno == EINTR) {
    }
    status_.reset();
    if (got != 1) return Start::Failed;
    if (byte == kCounting) return Start::Counting;
    return byte == kWeightRefused ? Start::WeightRefused : Start::Failed;
}

// The processor time of every counting process; idle time of some processors only would read
// their busy neighbours as load.
void SessionIdleCounter::Helper::clocksOfCounters() {
    for (const int pid : counterPids()) {
        clockid_t clock{};
        uint64_t ns = 0;
        if (::clock_getcpuclockid(pid, &clock) != 0 || !readCpuClock(clock, ns)) {
            clocks_.clear();
            return;
        }
        clocks_.push_back(clock);
    }
}

std::vector<int> SessionIdleCounter::Helper::counterPids() const {
    std::vector<int> pids;
    if (pid_ == 0) return pids;
    for (const auto& slot : shared_.slots(processors_.size())) {
        pids.push_back(slot.pid.load(std::memory_order_relaxed));
    }
    return pids;
}

// Closing the watch pipe ends the helper, which ends its counting processes before it goes.
void SessionIdleCounter::Helper::stop() {
    clocks_.clear();
    if (pid_ == 0) return;
    // The counting processes see the flag without waiting for the helper to wake.
    shared_.control().running.store(false, std::memory_order_relaxed);
    watch_.reset();
    // A process whose children are reaped by the kernel (SIGCHLD ignored) finds none to wait
    // for; the helper is gone all the same.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

uint64_t SessionIdleCounter::Helper::takeCount() {
    uint64_t total = 0;
    for (auto& slot : shared_.slots(processors_.size())) {
        total += slot.count.exchange(0, std::memory_order_relaxed);
    }
    return total;
}

bool SessionIdleCounter::Helper::idleTime(uint64_t& ns) const {
    if (clocks_.empty()) return false;
    uint64_t total = 0;
    for (const clockid_t clock : clocks_) {
        uint64_t processNs = 0;
        if (!readCpuClock(clock, processNs)) return false;
        total += processNs;
    }
    ns = total;
    return true;
}

bool sessionsGrouped(const std::string& sessionGroupSwitch) {
    std::ifstream in(sessionGroupSwitch);
    int enabled = 0;
    return static_cast<bool>(in >> enabled) && enabled == 1;
}

SessionIdleCounter::SessionIdleCounter(platform::Platform& platform, std::string sessionGroupSwitch)
    : platform_(platform),
      sessionGroupSwitch_(std::move(sessionGroupSwitch)),
      inProcess_(makeThreadedIdleCounter(platform)) {}

SessionIdleCounter::~SessionIdleCounter() {
    stopCounting();
}

uint32_t SessionIdleCounter::calibrate(uint32_t maxIterations, uint32_t maxMs) {
    return inProcess_->calibrate(maxIterations, maxMs);
}

bool SessionIdleCounter::startCounting() {
    if (helper_ || inProcessCounting_) return false;  // already counting
    if (!sessionsGrouped(sessionGroupSwitch_)) {
        placement_ = IdlePlacement::NoSessionGroups;
        return startInProcess();
    }
    auto helper = std::make_unique<Helper>(platform_, platform_.threadAffinity());
    switch (helper->start()) {
        case Helper::Start::Counting:
            helper_ = std::move(helper);
            placement_ = IdlePlacement::OwnSession;
            measure_ = helper_->readsProcessorTime() ? IdleMeasure::ProcessorTime
                                                     : IdleMeasure::Iterations;
            return true;
        case Helper::Start::WeightRefused:
            placement_ = IdlePlacement::WeightRefused;
            break;
        case Helper::Start::Failed:
            placement_ = IdlePlacement::HelperFailed;
            break;
    }
    return startInProcess();
}

bool SessionIdleCounter::startInProcess() {
    inProcessCounting_ = inProcess_->startCounting();
    measure_ = inProcess_->idleMeasure();
    return inProcessCounting_;
}

uint64_t SessionIdleCounter::takeCount() {
    if (helper_) return helper_->takeCount();
    return inProcess_->takeCount();
}

void SessionIdleCounter::stopCounting() {
    helper_.reset();
    if (inProcessCounting_) inProcess_->stopCounting();
    inProcessCounting_ = false;
}

uint32_t SessionIdleCounter::counterThreads() const {
    if (helper_) return helper_->counters();
    return inProcess_->counterThreads();
}

bool SessionIdleCounter::idleTime(uint64_t& ns) {
    if (helper_) return helper_->idleTime(ns);
    return inProcess_->idleTime(ns);
}

int SessionIdleCounter::helperPid() const {
    return helper_ ? helper_->pid() : 0;
}

std::vector<int> SessionIdleCounter::counterPids() const {
    return helper_ ? helper_->counterPids() : std::vector<int>{};
}

}  // namespace loadprobe::engine
