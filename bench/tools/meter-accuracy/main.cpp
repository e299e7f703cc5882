// meter-accuracy: runs the real CPU load meter while a synthetic load keeps a known share of
// every processor busy, and compares the meter's mean reading with the busy share that the
// kernel accounted in /proc/stat over the same interval.
//
//   meter-accuracy [--seconds N]
//
// The meter's own counter threads run at idle priority but are ordinary tasks to the kernel:
// they fill every idle moment, so /proc/stat alone would show every processor fully busy.
// Their time is read per thread (every SCHED_IDLE thread of this process) and taken out of
// the busy time; what is left is the load the meter is meant to see.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/CpuLoadMeter.h"
#include "engine/IdleCounter.h"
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

// utime + stime of every thread of this process that runs at idle priority: the meter's
// counter threads.
uint64_t idleThreadTicks() {
    uint64_t ticks = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream in(task.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;  // the thread has just ended
        // Fields after the command name, which may hold spaces, start at field 3.
        const auto nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream fields(line.substr(nameEnd + 2));
        std::vector<std::string> field;
        for (std::string f; fields >> f;) field.push_back(f);
        constexpr size_t kUtime = 14 - 3, kStime = 15 - 3, kPolicy = 41 - 3;
        if (field.size() <= kPolicy || std::stoi(field[kPolicy]) != kSchedIdle) continue;
        ticks += std::stoull(field[kUtime]) + std::stoull(field[kStime]);
    }
    return ticks;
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
        for (const int processor : processors)
            threads_.emplace_back([this, &platform, processor, share] {
                platform.setThreadAffinity(std::span<const int>(&processor, 1));
                run(share, static_cast<unsigned>(processor));
            });
    }
    ~DutyCycleLoad() {
        running_ = false;
        for (auto& thread : threads_) thread.join();
    }
    DutyCycleLoad(const DutyCycleLoad&) = delete;
    DutyCycleLoad& operator=(const DutyCycleLoad&) = delete;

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

// ---- Measurement

struct Row {
    int share = 0;
    double meter = 0;
    double procStat = 0;
    double steal = 0;
    int samples = 0;
};

Row measureShare(loadprobe::engine::CpuLoadMeter& meter, loadprobe::platform::Platform& platform,
                 int share, std::chrono::seconds duration) {
    DutyCycleLoad load(platform, share / 100.0);
    std::this_thread::sleep_for(kSettle);

    float reading = 0;
    meter.sample(reading);  // the next sample covers only the measured interval
    const CpuTicks before = readProcStat();
    const uint64_t counterBefore = idleThreadTicks();

    Row row;
    row.share = share;
    double sum = 0;
    auto next = Clock::now();
    for (auto end = next + duration; next + kSamplePeriod <= end;) {
        next += kSamplePeriod;
        std::this_thread::sleep_until(next);
        meter.sample(reading);
        sum += reading;
        ++row.samples;
    }
    const CpuTicks after = readProcStat();
    const uint64_t counterTicks = idleThreadTicks() - counterBefore;

    row.meter = row.samples > 0 ? sum / row.samples : 0;
    const double total = static_cast<double>(after.total - before.total);
    const double busy =
        static_cast<double>(after.busy - before.busy) - static_cast<double>(counterTicks);
    row.procStat = total > 0 ? std::max(0.0, busy) / total * 100.0 : 0;
    row.steal = total > 0 ? static_cast<double>(after.steal - before.steal) / total * 100.0 : 0;
    return row;
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: meter-accuracy [--seconds N]\n"
                 "Runs the CPU load meter while every processor is kept busy for 0, 25, 50,\n"
                 "75 and 100 %% of the time, N seconds each (default 5), and prints the meter's\n"
                 "mean reading beside the busy share from /proc/stat (the meter's own counter\n"
                 "threads excluded). Steal is the part of that busy share during which the\n"
                 "hypervisor ran something else.\n");
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            if (*end == '\0' && seconds >= 1 && seconds <= 3600) continue;
        }
        usage(stderr);
        return 2;
    }

    loadprobe::platform::LinuxPlatform platform;
    const auto counter = loadprobe::engine::makeThreadedIdleCounter(platform);
    loadprobe::engine::CpuLoadMeter meter(platform, *counter);
    if (!meter.start()) {
        std::fprintf(stderr, "meter-accuracy: the idle counter threads did not start\n");
        return 1;
    }
    std::printf("calibration: %u iterations in %u ms; %u counter threads; %s\n",
                meter.calibrationCount(), meter.calibrationMs(), counter->counterThreads(),
                platform.hasCpuid() ? "CPUID loop" : "fixed work loop");
    std::printf("%7s %9s %14s %12s %9s %8s\n", "share %", "meter %", "/proc/stat %", "difference",
                "steal %", "samples");
    bool withinTarget = true;
    for (const int share : kShares) {
        const Row row = measureShare(meter, platform, share, std::chrono::seconds(seconds));
        const double difference = row.meter - row.procStat;
        withinTarget = withinTarget && std::abs(difference) <= 5.0;
        std::printf("%7d %9.2f %14.2f %+12.2f %9.2f %8d\n", row.share, row.meter, row.procStat,
                    difference, row.steal, row.samples);
        std::fflush(stdout);
    }
    meter.stop();
    std::printf("within 5 points of /proc/stat at every share: %s\n", withinTarget ? "yes" : "no");
    return 0;
}
