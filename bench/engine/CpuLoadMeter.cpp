#include "engine/CpuLoadMeter.h"

#include <algorithm>

namespace loadprobe::engine {

float loadFromCounts(uint64_t n, uint32_t dtMs, uint32_t calibrationCount, uint32_t calibrationMs,
                     uint32_t processors) {
    constexpr double kBusy = 100.0;
    constexpr double kIdleSpan = 99.99;  // a fully idle interval reads 0.01, never 0
    // A calibration that finished within one tick measured less than a millisecond; taking it
    // as one keeps the rate finite and errs towards expecting too few iterations, which the
    // cap below turns into "idle" rather than into a made-up load.
    const double ms = std::max<uint32_t>(calibrationMs, 1);
    const double expected = static_cast<double>(dtMs) * calibrationCount / ms * processors;
    if (expected <= 0.0) {
        // Nothing was expected: no time passed between two samples, or there is no counter
        // thread to count. Any idle iteration is then more than expected and reads idle, as
        // the cap does for every other interval; none at all reads fully busy, as an interval
        // in which the counters never ran does. So the reading stays a step function of n
        // and never becomes 0/0.
        return static_cast<float>(n > 0 ? kBusy - kIdleSpan : kBusy);
    }
    const double idle = std::min(static_cast<double>(n), expected);
    return static_cast<float>(kBusy - idle / expected * kIdleSpan);
}

CpuLoadMeter::CpuLoadMeter(platform::Platform& platform, IdleCounter& counter)
    : platform_(platform), counter_(counter) {}

CpuLoadMeter::~CpuLoadMeter() {
    // The counter threads read this meter's counter until they see the run flag clear; they
    // must have left their loops before the counter can go.
    if (counterRunning_) stop();
}

bool CpuLoadMeter::start() {
    platform_.sleep(0);
    // Nothing else may run on the calibrating processor, or the calibration would count
    // fewer iterations than an idle processor gives and every later reading would be low.
    platform_.setProcessPriority(platform::PriorityClass::RealTime);
    platform_.setThreadPriority(platform::ThreadPriority::TimeCritical);
    const uint32_t t0 = platform_.tickCount();
    calibrationCount_ = counter_.calibrate(kCalibrationIterations, kCalibrationMaxMs);
    const uint32_t t1 = platform_.tickCount();
    platform_.setProcessPriority(platform::PriorityClass::Normal);
    platform_.setThreadPriority(platform::ThreadPriority::Normal);

    if (!counter_.startCounting()) return false;
    counterRunning_ = true;
    calibrationMs_ = t1 - t0;
    lastTick_ = platform_.tickCount();
    return true;
}

bool CpuLoadMeter::sample(float& load) {
    const uint64_t n = counter_.takeCount();
    const uint32_t now = platform_.tickCount();
    const uint32_t dt = now - lastTick_;  // unsigned: right across a tick-count wrap
    load = loadFromCounts(n, dt, calibrationCount_, calibrationMs_, counter_.counterThreads());
    lastTick_ = now;
    return true;
}

bool CpuLoadMeter::stop() {
    counter_.stopCounting();
    counterRunning_ = false;
    return true;
}

}  // namespace loadprobe::engine
