// meter-accuracy: runs the real CPU load meter while a synthetic load keeps a known share of
// every processor busy, and compares the meter's mean readings, from the counter threads'
// processor time and from their iteration count, with the busy share that the kernel
// accounted in /proc/stat over the same interval.
//
//   meter-accuracy [--seconds N] [--rounds N] [--setsid] [--no-meter] [--in-process]
//
// The meter's own counters run at idle priority but are ordinary tasks to the kernel: they
// fill every idle moment, so /proc/stat alone would show every processor fully busy. Their
// time is read (every SCHED_IDLE thread of this process, and the counting processes of the
// meter's helper) and taken out of the busy time; what is left is the load the meter is meant
// to see. The load's own processor time (its achieved work) is printed beside it: run once
// with --no-meter, it shows what the meter takes from the load.

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/CpuLoadMeter.h"
#include "engine/IdleCounter.h"
#include "engine/SessionIdleCounter.h"
#include "platform/LinuxPlatform.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kShares[] = {0, 25, 50, 75, 100};
constexpr auto kSamplePeriod = 500ms;  // as the benchmark samples
constexpr auto kSettle = 500ms;        // lets the load threads reach their rhythm
constexpr int kSchedIdle = 5;          // scheduling policy number in /proc/<pid>/task/<tid>/stat

// ---- Kernel accounting, in clock ticks

struct CpuTicks {
    uint64_t busy = 0;
    uint64_t total = 0;
    uint64_t steal = 0;  // the hypervisor ran something else; part of busy
};

// The "cpu" line of /proc/stat: user nice system idle iowait irq softirq steal (guest time is
// already inside user and nice).
CpuTicks readProcStat() {
    std::ifstream in("/proc/stat");
    std::string label;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    in >> label >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    CpuTicks ticks;
    ticks.total = user + nice + system + idle + iowait + irq + softirq + steal;
    ticks.busy = ticks.total - idle - iowait;
    ticks.steal = steal;
    return ticks;
}

// The fields of a /proc stat file after the command name (which may hold spaces), from field 3
// on; none when the task has just ended.
std::vector<std::string> statFields(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return {};
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return {};
    std::istringstream fields(line.substr(nameEnd + 2));
    std::vector<std::string> field;
    for (std::string f; fields >> f;) field.push_back(f);
    return field;
}

constexpr size_t kUtime = 14 - 3, kStime = 15 - 3, kPolicy = 41 - 3;

// utime + stime of the meter's counters: every thread of this process that runs at idle
// priority, and every counting process of the meter's helper.
uint64_t idleThreadTicks(const std::vector<int>& counterProcesses) {
    uint64_t ticks = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::vector<std::string> field = statFields(task.path() / "stat");
        if (field.size() <= kPolicy || std::stoi(field[kPolicy]) != kSchedIdle) continue;
        ticks += std::stoull(field[kUtime]) + std::stoull(field[kStime]);
    }
    for (const int pid : counterProcesses) {
        const std::vector<std::string> field =
            statFields(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
        if (field.size() <= kStime) continue;
        ticks += std::stoull(field[kUtime]) + std::stoull(field[kStime]);
    }
    return ticks;
}

uint64_t cpuClockNs(clockid_t clock) {
    timespec time{};
    if (clock_gettime(clock, &time) != 0) return 0;
    return static_cast<uint64_t>(time.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(time.tv_nsec);
}

// ---- Synthetic load

// One thread per processor, pinned, that spins for `share` of each period and sleeps for the
// rest. The periods vary at random between 8 and 12 ms: the kernel accounts busy time by
// sampling at its tick, and a fixed period in step with the tick would be sampled at the
// same few phases every time and misreported.
class DutyCycleLoad {
public:
    DutyCycleLoad(loadprobe::platform::Platform& platform, double share) {
        const std::vector<int> processors = platform.threadAffinity();
        for (const int processor : processors) {
            threads_.emplace_back([this, &platform, processor, share] {
                platform.setThreadAffinity(std::span<const int>(&processor, 1));
                run(share, static_cast<unsigned>(processor));
            });
        }
    }
    ~DutyCycleLoad() {
        running_ = false;
        for (auto& thread : threads_) thread.join();
    }
    DutyCycleLoad(const DutyCycleLoad&) = delete;
    DutyCycleLoad& operator=(const DutyCycleLoad&) = delete;

    // The processor time the load threads have had so far.
    uint64_t workNs() {
        uint64_t ns = 0;
        for (auto& thread : threads_) {
            clockid_t clock{};
            if (pthread_getcpuclockid(thread.native_handle(), &clock) == 0) ns += cpuClockNs(clock);
        }
        return ns;
    }

private:
    void run(double share, unsigned seed) {
        std::minstd_rand random(seed + 1);
        std::uniform_int_distribution<int> periodUs(8000, 12000);
        auto periodStart = Clock::now();
        while (running_.load(std::memory_order_relaxed)) {
            const auto period = std::chrono::microseconds(periodUs(random));
            const auto busyUntil =
                periodStart + std::chrono::duration_cast<Clock::duration>(period * share);
            while (Clock::now() < busyUntil) {
            }
            periodStart += period;
            if (share < 1.0) std::this_thread::sleep_until(periodStart);
            // A late wake-up starts the next period now rather than catching up in a burst.
            periodStart = std::max(periodStart, Clock::now() - 1ms);
        }
    }

    std::atomic<bool> running_{true};
    std::vector<std::thread> threads_;
};

// The same load in a process of a session of its own, as a program the user started
// elsewhere. It ends when this process closes its pipe or dies.
class SessionLoad {
public:
    SessionLoad(loadprobe::platform::Platform& platform, double share) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            close(fds[1]);
            setsid();
            {
                DutyCycleLoad load(platform, share);
                char byte = 0;
                while (read(fds[0], &byte, 1) < 0 && errno == EINTR) {
                }
            }
            _exit(0);
        }
        close(fds[0]);
        watch_ = fds[1];
        hasClock_ = pid_ > 0 && clock_getcpuclockid(pid_, &clock_) == 0;
    }
    ~SessionLoad() {
        if (watch_ >= 0) close(watch_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    SessionLoad(const SessionLoad&) = delete;
    SessionLoad& operator=(const SessionLoad&) = delete;

    bool started() const { return pid_ > 0; }
    uint64_t workNs() const { return hasClock_ ? cpuClockNs(clock_) : 0; }

private:
    pid_t pid_ = -1;
    int watch_ = -1;
    clockid_t clock_{};  // a process clock's number is negative
    bool hasClock_ = false;
};

// Either load: in this process or in a session of its own.
class Load {
public:
    Load(loadprobe::platform::Platform& platform, double share, bool ownSession) {
        if (ownSession) {
            session_ = std::make_unique<SessionLoad>(platform, share);
        } else {
            threads_ = std::make_unique<DutyCycleLoad>(platform, share);
        }
    }
    bool started() const { return !session_ || session_->started(); }
    uint64_t workNs() { return session_ ? session_->workNs() : threads_->workNs(); }

private:
    std::unique_ptr<SessionLoad> session_;
    std::unique_ptr<DutyCycleLoad> threads_;
};

// ---- Measurement

struct Row {
    int share = 0;
    double processorTime = 0;  // mean reading from the counter threads' processor time
    double iterations = 0;     // mean reading from their iteration count
    double procStat = 0;
    double steal = 0;
    double loadWork = 0;  // the load's processor time, in percent of every processor
    int samples = 0;
    int processorTimeSamples = 0;
};

// Runs one meter's samples over the duration (or, without a meter, sleeps as long) and
// returns the mean of each reading.
void sampleFor(loadprobe::engine::CpuLoadMeter* meter, std::chrono::seconds duration, Row& row) {
    double processorTimeSum = 0;
    double iterationsSum = 0;
    float reading = 0;
    auto next = Clock::now();
    for (auto end = next + duration; next + kSamplePeriod <= end;) {
        next += kSamplePeriod;
        std::this_thread::sleep_until(next);
        if (meter == nullptr) continue;
        meter->sample(reading);
        const loadprobe::engine::LoadReadings& readings = meter->readings();
        iterationsSum += readings.iterations;
        ++row.samples;
        if (readings.processorTime) {
            processorTimeSum += *readings.processorTime;
            ++row.processorTimeSamples;
        }
    }
    row.iterations = row.samples > 0 ? iterationsSum / row.samples : NAN;
    row.processorTime =
        row.processorTimeSamples > 0 ? processorTimeSum / row.processorTimeSamples : NAN;
}

struct Setup {
    loadprobe::platform::LinuxPlatform& platform;
    std::chrono::seconds duration;
    bool loadInOwnSession = false;
    bool withMeter = true;
    bool countersInProcess = false;  // the in-process counters, as where no helper can run
};

// The meter may be absent (--no-meter): the row then has the load's work and /proc/stat only.
Row measureShare(loadprobe::engine::SessionIdleCounter* counter,
                 loadprobe::engine::CpuLoadMeter* meter, const Setup& setup, int share) {
    Load load(setup.platform, share / 100.0, setup.loadInOwnSession);
    std::this_thread::sleep_for(kSettle);

    float reading = 0;
    if (meter != nullptr) meter->sample(reading);  // the next sample covers only the interval
    const std::vector<int> counterProcesses =
        counter != nullptr ? counter->counterPids() : std::vector<int>{};
    const CpuTicks before = readProcStat();
    const uint64_t counterBefore = idleThreadTicks(counterProcesses);
    const uint64_t workBefore = load.workNs();
    const auto start = Clock::now();

    Row row;
    row.share = share;
    sampleFor(meter, setup.duration, row);
    const CpuTicks after = readProcStat();
    const uint64_t counterTicks = idleThreadTicks(counterProcesses) - counterBefore;
    const double workNs = static_cast<double>(load.workNs() - workBefore);
    const double spanNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    const double processors = static_cast<double>(setup.platform.threadAffinity().size());
    row.loadWork = spanNs > 0 && processors > 0 ? workNs / (spanNs * processors) * 100.0 : 0;

    const double total = static_cast<double>(after.total - before.total);
    const double busy =
        static_cast<double>(after.busy - before.busy) - static_cast<double>(counterTicks);
    row.procStat = total > 0 ? std::max(0.0, busy) / total * 100.0 : 0;
    row.steal = total > 0 ? static_cast<double>(after.steal - before.steal) / total * 100.0 : 0;
    return row;
}

// Absolute differences to /proc/stat of one measure, over every share of every round.
struct Differences {
    double sum = 0;
    double worst = 0;
    int count = 0;

    void add(double difference) {
        if (std::isnan(difference)) return;
        sum += std::abs(difference);
        worst = std::max(worst, std::abs(difference));
        ++count;
    }
    double mean() const { return count > 0 ? sum / count : NAN; }
    // The goal: at most 2 points off on average, no share more than 4.
    bool withinGoal() const { return count > 0 && mean() <= 2.0 && worst <= 4.0; }
};

const char* placementName(loadprobe::engine::IdlePlacement placement) {
    switch (placement) {
        case loadprobe::engine::IdlePlacement::OwnSession:
            return "counters in a session of their own";
        case loadprobe::engine::IdlePlacement::NoSessionGroups:
            return "counters in this process (no session groups)";
        case loadprobe::engine::IdlePlacement::WeightRefused:
            return "counters in this process (session weight refused)";
        case loadprobe::engine::IdlePlacement::HelperFailed:
            return "counters in this process (no helper)";
        case loadprobe::engine::IdlePlacement::NotReported:
            break;
    }
    return "counters in this process";
}

void printRoundHeader(int round, int rounds, const loadprobe::engine::CpuLoadMeter* meter,
                      const loadprobe::engine::IdleCounter& counter, const Setup& setup) {
    const char* load = setup.loadInOwnSession ? "load in another session" : "load in this process";
    if (meter == nullptr) {
        std::printf("round %d of %d: no meter; %s\n", round, rounds, load);
    } else {
        std::printf(
            "round %d of %d: calibration %u iterations in %u ms; %u counters; %s; %s; "
            "load from %s; %s\n",
            round, rounds, meter->calibrationCount(), meter->calibrationMs(),
            counter.counterThreads(), setup.platform.hasCpuid() ? "CPUID loop" : "fixed work loop",
            placementName(counter.placement()),
            meter->measure() == loadprobe::engine::IdleMeasure::ProcessorTime
                ? "processor time"
                : "iterations (no thread processor time)",
            load);
    }
    std::printf("%7s %9s %12s %14s %10s %12s %9s %11s %8s\n", "share %", "time %", "iterations %",
                "/proc/stat %", "time diff", "iter. diff", "steal %", "load work %", "samples");
}

// One meter, calibrated anew, through every share. False when its counter did not start.
bool runRound(const Setup& setup, int round, int rounds, Differences& processorTime,
              Differences& iterations) {
    // A switch file that cannot be read keeps the counters in this process.
    loadprobe::engine::SessionIdleCounter counter(
        setup.platform, setup.countersInProcess ? "" : loadprobe::engine::kSessionGroupSwitch);
    std::unique_ptr<loadprobe::engine::CpuLoadMeter> meter;
    if (setup.withMeter) {
        meter = std::make_unique<loadprobe::engine::CpuLoadMeter>(setup.platform, counter);
        if (!meter->start()) return false;
    }
    printRoundHeader(round, rounds, meter.get(), counter, setup);
    for (const int share : kShares) {
        const Row row = measureShare(meter ? &counter : nullptr, meter.get(), setup, share);
        const double timeDifference = row.processorTime - row.procStat;
        const double iterationDifference = row.iterations - row.procStat;
        processorTime.add(timeDifference);
        iterations.add(iterationDifference);
        std::printf("%7d %9.2f %12.2f %14.2f %+10.2f %+12.2f %9.2f %11.2f %8d\n", row.share,
                    row.processorTime, row.iterations, row.procStat, timeDifference,
                    iterationDifference, row.steal, row.loadWork, row.samples);
        std::fflush(stdout);
    }
    if (meter) meter->stop();
    return true;
}

void printSummary(const Differences& processorTime, const Differences& iterations) {
    std::printf("\n%-15s %17s %18s %24s\n", "measure", "mean |difference|", "worst |difference|",
                "mean <= 2, worst <= 4");
    const std::pair<const char*, const Differences*> measures[] = {
        {"processor time", &processorTime}, {"iterations", &iterations}};
    for (const auto& [name, d] : measures) {
        std::printf("%-15s %17.2f %18.2f %24s\n", name, d->mean(), d->worst,
                    d->withinGoal() ? "yes" : "no");
    }
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: meter-accuracy [--seconds N] [--rounds N] [--setsid] [--no-meter]\n"
                 "                      [--in-process]\n"
                 "Runs the CPU load meter while every processor is kept busy for 0, 25, 50,\n"
                 "75 and 100 %% of the time, N seconds each (default 5), and prints the meter's\n"
                 "mean readings from the counter threads' processor time (time) and from their\n"
                 "iteration count (iterations) beside the busy share from /proc/stat (the\n"
                 "meter's own counter threads excluded). Steal is the part of that busy share\n"
                 "during which the hypervisor ran something else. Each round (default 1)\n"
                 "calibrates a new meter; the summary gives each measure's mean and worst\n"
                 "absolute difference to /proc/stat over all shares and rounds.\n"
                 "Load work is the load's own processor time in percent of every processor.\n"
                 "--setsid starts the load in a process of a session of its own, as a program\n"
                 "the user started elsewhere; --no-meter runs the load without a meter, to\n"
                 "compare its work with what it achieves beside the meter. --in-process keeps\n"
                 "the meter's counters in this process, as where no helper can run.\n");
}

// Reads the value after a numeric option into `value`; false when it is missing or outside
// [low, high].
bool numberAfter(int argc, char** argv, int& i, long low, long high, long& value) {
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    value = std::strtol(argv[++i], &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 5;
    long rounds = 1;
    bool setsid = false;
    bool withMeter = true;
    bool inProcess = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--seconds" && numberAfter(argc, argv, i, 1, 3600, seconds)) continue;
        if (arg == "--rounds" && numberAfter(argc, argv, i, 1, 100, rounds)) continue;
        if (arg == "--setsid") {
            setsid = true;
            continue;
        }
        if (arg == "--in-process") {
            inProcess = true;
            continue;
        }
        if (arg == "--no-meter") {
            withMeter = false;
            continue;
        }
        usage(stderr);
        return 2;
    }

    loadprobe::platform::LinuxPlatform platform;
    const Setup setup{platform, std::chrono::seconds(seconds), setsid, withMeter, inProcess};
    Differences processorTime;
    Differences iterations;
    for (int round = 1; round <= rounds; ++round) {
        if (round > 1) std::printf("\n");
        if (!runRound(setup, round, static_cast<int>(rounds), processorTime, iterations)) {
            std::fprintf(stderr, "meter-accuracy: the idle counter threads did not start\n");
            return 1;
        }
    }
    printSummary(processorTime, iterations);
    return 0;
}
