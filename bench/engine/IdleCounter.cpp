#include "engine/IdleCounter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/IdleLoop.h"

namespace loadprobe::engine {
namespace {

// The tick is read every this many calibration iterations rather than every one, so that
// the calibration loop costs what the counting loop costs. Under a hypervisor, where CPUID
// traps and one iteration takes 10 to 20 us, this overshoots the deadline by 10 to 20 ms;
// natively the tick read is well under 0.1 % of the work.
constexpr uint32_t kTickCheckInterval = 1024;

uint64_t sum(std::span<const PaddedCount> counts) {
    uint64_t total = 0;
    for (const auto& count : counts) total += count.value.load(std::memory_order_relaxed);
    return total;
}

class ThreadedIdleCounter final : public IdleCounter {
public:
    explicit ThreadedIdleCounter(platform::Platform& platform)
        : platform_(platform), iterate_(platform) {}
    ~ThreadedIdleCounter() override { stopCounting(); }
    ThreadedIdleCounter(const ThreadedIdleCounter&) = delete;
    ThreadedIdleCounter& operator=(const ThreadedIdleCounter&) = delete;

    uint32_t calibrate(uint32_t maxIterations, uint32_t maxMs) override;
    bool startCounting() override;
    uint64_t takeCount() override;
    void stopCounting() override;
    uint32_t counterThreads() const override { return static_cast<uint32_t>(threads_.size()); }
    bool idleTime(uint64_t& ns) override;
    IdleMeasure idleMeasure() const override { return measure_; }

private:
    struct Calibration {
        uint32_t maxIterations;
        uint32_t maxMs;
        uint32_t t0;
        std::atomic<bool> running{true};
    };

    void calibrateLoop(Calibration& calibration, std::atomic<uint64_t>& count);
    void countLoop(int processor, std::atomic<uint64_t>& count);
    // Runs body(i, processors[i]) on one new thread per processor; returns the threads that
    // started.
    template <typename Body>
    std::vector<std::thread> startPerProcessor(const std::vector<int>& processors, Body body);
    // The processor-time clocks of all counter threads, or none when one cannot be had.
    std::vector<platform::ThreadClock> clocksOf(std::vector<std::thread>& threads);

    platform::Platform& platform_;
    // The same body in calibration and counting; both loops read their run flag at every
    // iteration too.
    IdleLoopBody iterate_;
    std::atomic<bool> running_{false};
    std::vector<PaddedCount> counts_;
    std::vector<std::thread> threads_;
    std::vector<platform::ThreadClock> clocks_;  // one per counter thread, or none
    IdleMeasure measure_ = IdleMeasure::None;
};

template <typename Body>
std::vector<std::thread> ThreadedIdleCounter::startPerProcessor(const std::vector<int>& processors,
                                                                Body body) {
    std::vector<std::thread> threads;
    threads.reserve(processors.size());
    for (std::size_t i = 0; i < processors.size(); ++i) {
        try {
            threads.emplace_back(body, i, processors[i]);
        } catch (const std::system_error&) {
            // A processor without a thread is left out; the others still measure their own.
        }
    }
    return threads;
}

// Every allowed processor runs the loop at once, as the counter threads will on an idle
// machine: processors that share a core, a cache or a host share them during calibration
// too, so an idle machine later counts what the calibration counted. One processor
// calibrating alone while the others sleep would get the shared resources to itself and
// make every idle interval read as load. The result is the mean count per processor.
uint32_t ThreadedIdleCounter::calibrate(uint32_t maxIterations, uint32_t maxMs) {
    Calibration calibration{maxIterations, maxMs, platform_.tickCount()};
    const std::vector<int> processors = platform_.threadAffinity();
    std::vector<PaddedCount> counts(std::max<std::size_t>(processors.size(), 1));
    std::vector<std::thread> threads;
    if (processors.size() > 1) {
        threads = startPerProcessor(processors, [&](std::size_t i, int processor) {
            platform_.setThreadAffinity(std::span<const int>(&processor, 1));
            platform_.setThreadPriority(platform::ThreadPriority::TimeCritical);
            calibrateLoop(calibration, counts[i].value);
        });
        for (auto& thread : threads) thread.join();
    }
    if (threads.empty()) calibrateLoop(calibration, counts[0].value);
    const uint64_t perProcessor = sum(counts) / std::max<std::size_t>(threads.size(), 1);
    return static_cast<uint32_t>(perProcessor);
}

// Runs until one processor has done maxIterations or maxMs have passed, so that every
// processor counts over the same time.
void ThreadedIdleCounter::calibrateLoop(Calibration& calibration, std::atomic<uint64_t>& count) {
    uint64_t work = kWorkSeed;
    for (uint32_t done = 1; calibration.running.load(std::memory_order_relaxed); ++done) {
        iterate_(count, work);
        const bool deadline = done % kTickCheckInterval == 0 &&
                              platform_.tickCount() - calibration.t0 >= calibration.maxMs;
        if (done >= calibration.maxIterations || deadline) {
            calibration.running.store(false, std::memory_order_relaxed);
        }
    }
    iterate_.keep(work);
}

bool ThreadedIdleCounter::startCounting() {
    if (!threads_.empty()) return false;  // already counting
    const std::vector<int> processors = platform_.threadAffinity();
    // Sized here and never again while threads hold references into it.
    counts_ = std::vector<PaddedCount>(processors.size());
    running_.store(true, std::memory_order_relaxed);
    threads_ = startPerProcessor(processors, [this](std::size_t i, int processor) {
        countLoop(processor, counts_[i].value);
    });
    if (threads_.empty()) {
        running_.store(false, std::memory_order_relaxed);
        measure_ = IdleMeasure::None;
        return false;
    }
    clocks_ = clocksOf(threads_);
    uint64_t ns = 0;
    measure_ = idleTime(ns) ? IdleMeasure::ProcessorTime : IdleMeasure::Iterations;
    return true;
}

std::vector<platform::ThreadClock> ThreadedIdleCounter::clocksOf(
    std::vector<std::thread>& threads) {
    std::vector<platform::ThreadClock> clocks;
    clocks.reserve(threads.size());
    for (auto& thread : threads) {
        const auto clock = platform_.threadClock(thread);
        // Idle time of some processors only would read their busy neighbours as load.
        if (!clock) return {};
        clocks.push_back(*clock);
    }
    return clocks;
}

bool ThreadedIdleCounter::idleTime(uint64_t& ns) {
    if (clocks_.empty()) return false;
    uint64_t total = 0;
    for (const auto clock : clocks_) {
        uint64_t threadNs = 0;
        if (!platform_.readThreadClock(clock, threadNs)) return false;
        total += threadNs;
    }
    ns = total;
    return true;
}

void ThreadedIdleCounter::countLoop(int processor, std::atomic<uint64_t>& count) {
    platform_.setThreadAffinity(std::span<const int>(&processor, 1));
    platform_.setThreadPriority(platform::ThreadPriority::Idle);
    uint64_t work = kWorkSeed;
    while (running_.load(std::memory_order_relaxed)) iterate_(count, work);
    iterate_.keep(work);
}

uint64_t ThreadedIdleCounter::takeCount() {
    uint64_t total = 0;
    for (auto& count : counts_) total += count.value.exchange(0, std::memory_order_relaxed);
    return total;
}

void ThreadedIdleCounter::stopCounting() {
    // A joined thread's clock is gone; its number may soon name another thread's.
    clocks_.clear();
    running_.store(false, std::memory_order_relaxed);
    for (auto& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace

std::unique_ptr<IdleCounter> makeThreadedIdleCounter(platform::Platform& platform) {
    return std::make_unique<ThreadedIdleCounter>(platform);
}

}  // namespace loadprobe::engine
