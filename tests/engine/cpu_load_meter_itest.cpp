#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/CpuLoadMeter.h"
#include "engine/IdleCounter.h"
#include "platform/LinuxPlatform.h"

namespace loadprobe::engine {
namespace {

using namespace std::chrono_literals;

constexpr int kSamples = 6;  // 3 s at the benchmark's 500 ms
constexpr auto kSamplePeriod = 500ms;

// The machine's busy share from the kernel's accounting, as fractions of all processors.
struct MachineTime {
    double busyTicks = 0;
    double totalTicks = 0;
    double processSeconds = 0;  // CPU time of this whole process
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();

    static MachineTime now() {
        MachineTime t;
        std::ifstream in("/proc/stat");
        std::string label;
        double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
               steal = 0;
        in >> label >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        t.totalTicks = user + nice + system + idle + iowait + irq + softirq + steal;
        t.busyTicks = t.totalTicks - idle - iowait;
        t.processSeconds = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
        return t;
    }
};

// The share (0..1) of all processors that other processes kept busy between two readings.
// Our counter threads fill every idle moment and count as busy to the kernel, so this
// process's own time is taken out.
double othersShare(const MachineTime& a, const MachineTime& b, size_t processors) {
    const double total = b.totalTicks - a.totalTicks;
    if (total <= 0) return 0;
    const double wall = std::chrono::duration<double>(b.wall - a.wall).count();
    const double own = (b.processSeconds - a.processSeconds) / (wall * processors);
    return std::max(0.0, (b.busyTicks - a.busyTicks) / total - own);
}

class CpuLoadMeterOnThisMachine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(meter.start());
        ASSERT_GT(meter.calibrationCount(), 0u);
        ASSERT_EQ(counter->counterThreads(), platform.threadAffinity().size());
        // Linux tells every thread's processor time: the load is measured from it.
        ASSERT_EQ(meter.measure(), IdleMeasure::ProcessorTime);
    }

    // The mean of kSamples samples, after one that closes the interval since start.
    double meanLoad() {
        float load = 0;
        meter.sample(load);
        double sum = 0;
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kSamples; ++i) {
            next += kSamplePeriod;
            std::this_thread::sleep_until(next);
            EXPECT_TRUE(meter.sample(load));
            EXPECT_TRUE(meter.readings().processorTime.has_value());
            EXPECT_GE(load, 0.01f);
            EXPECT_LE(load, 100.0f);
            sum += load;
        }
        return sum / kSamples;
    }

    platform::LinuxPlatform platform;
    std::unique_ptr<IdleCounter> counter = makeThreadedIdleCounter(platform);
    CpuLoadMeter meter{platform, *counter};
};

TEST_F(CpuLoadMeterOnThisMachine, IdleMachineReadsLow) {
    const MachineTime before = MachineTime::now();
    const double load = meanLoad();
    const double others = othersShare(before, MachineTime::now(), counter->counterThreads());
    // Other programs (tests running beside this one) are load the meter rightly sees; only
    // what the kernel did not account to them may read as load.
    EXPECT_LT(load, 10.0 + 100.0 * others)
        << "other processes kept " << 100.0 * others << " % of the processors busy";
}

TEST_F(CpuLoadMeterOnThisMachine, EveryProcessorBusyReadsHigh) {
    std::atomic<bool> spinning{true};
    std::vector<std::thread> spinners;
    for (const int processor : platform.threadAffinity()) {
        spinners.emplace_back([&, processor] {
            platform.setThreadAffinity(std::span<const int>(&processor, 1));
            while (spinning.load(std::memory_order_relaxed)) {
            }
        });
    }
    std::this_thread::sleep_for(200ms);
    const double load = meanLoad();
    spinning = false;
    for (auto& spinner : spinners) spinner.join();
    EXPECT_GT(load, 90.0);
}

}  // namespace
}  // namespace loadprobe::engine
