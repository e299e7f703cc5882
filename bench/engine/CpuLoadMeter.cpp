#include "engine/CpuLoadMeter.h"

#include <algorithm>
#include <utility>

namespace loadprobe::engine {
namespace {

constexpr double kBusy = 100.0;
constexpr double kIdleSpan = 99.99;  // a fully idle interval reads 0.01, never 0

// The load for `idle` out of `capacity`, both in the same unit (iterations or nanoseconds).
float loadFromShare(double idle, double capacity) {
    if (capacity <= 0.0) {
        // Nothing was possible: no time passed between two samples, or there is no counter
        // thread. Any idle at all is then more than possible and reads idle, as the cap does
        // for every other interval; none reads fully busy, as an interval in which the
        // counters never ran does. So the reading stays a step function of the idle measure
        // and never becomes 0/0.
        return static_cast<float>(idle > 0 ? kBusy - kIdleSpan : kBusy);
    }
    return static_cast<float>(kBusy - std::min(idle, capacity) / capacity * kIdleSpan);
}

constexpr uint64_t kNsPerSecond = 1'000'000'000;

uint64_t nsBetween(uint64_t from, uint64_t to, uint64_t frequency) {
    if (frequency == 0) return 0;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(to - from) * kNsPerSecond /
                                 frequency);
}

}  // namespace

float loadFromCounts(uint64_t n, uint32_t dtMs, uint32_t calibrationCount, uint32_t calibrationMs,
                     uint32_t processors) {
    // A calibration that finished within one tick measured less than a millisecond; taking it
    // as one keeps the rate finite and errs towards expecting too few iterations, which the
    // cap turns into "idle" rather than into a made-up load.
    const double ms = std::max<uint32_t>(calibrationMs, 1);
    const double expected = static_cast<double>(dtMs) * calibrationCount / ms * processors;
    return loadFromShare(static_cast<double>(n), expected);
}

// The processor time of a counter thread is time the kernel had nothing else to run on its
// processor, however fast the processor ran meanwhile; a few microseconds more than the
// interval (the readings are not taken in the same instant) are capped as idle.
float loadFromIdleTime(uint64_t idleNs, uint64_t intervalNs, uint32_t threads) {
    return loadFromShare(static_cast<double>(idleNs), static_cast<double>(intervalNs) * threads);
}

CpuLoadMeter::CpuLoadMeter(platform::Platform& platform, IdleCounter& counter)
    : platform_(platform), counter_(counter) {}

CpuLoadMeter::~CpuLoadMeter() {
    // The counter threads read this meter's counter until they see the run flag clear; they
    // must have left their loops before the counter can go.
    if (counterRunning_) stop();
}

// The calibration stays although the load comes from processor time: it is part of the
// run's order and timing, and its count still measures where processor time cannot be read.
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
    measure_ = counter_.idleMeasure() == IdleMeasure::ProcessorTime ? IdleMeasure::ProcessorTime
                                                                    : IdleMeasure::Iterations;
    calibrationMs_ = t1 - t0;
    lastTick_ = platform_.tickCount();
    if (measure_ == IdleMeasure::ProcessorTime) lastMark_ = readIdleMark();
    return true;
}

bool CpuLoadMeter::sample(float& load) {
    const uint64_t n = counter_.takeCount();
    const uint32_t now = platform_.tickCount();
    const uint32_t dt = now - lastTick_;  // unsigned: right across a tick-count wrap
    lastTick_ = now;
    readings_.iterations =
        loadFromCounts(n, dt, calibrationCount_, calibrationMs_, counter_.counterThreads());
    readings_.processorTime = std::nullopt;
    if (measure_ == IdleMeasure::ProcessorTime) readings_.processorTime = processorTimeLoad();
    load = readings_.processorTime.value_or(readings_.iterations);
    return true;
}

CpuLoadMeter::IdleMark CpuLoadMeter::readIdleMark() {
    IdleMark mark;
    mark.counter = platform_.perfCounter();
    mark.valid = counter_.idleTime(mark.idleNs);
    return mark;
}

// A sample whose processor time cannot be read falls back to the iteration count, which is
// taken at every sample for that reason; the next one that can measures from there.
std::optional<float> CpuLoadMeter::processorTimeLoad() {
    const IdleMark previous = std::exchange(lastMark_, readIdleMark());
    if (!previous.valid || !lastMark_.valid || lastMark_.idleNs < previous.idleNs) {
        return std::nullopt;
    }
    const uint64_t intervalNs =
        nsBetween(previous.counter, lastMark_.counter, platform_.perfFrequency());
    return loadFromIdleTime(lastMark_.idleNs - previous.idleNs, intervalNs,
                            counter_.counterThreads());
}

bool CpuLoadMeter::stop() {
    counter_.stopCounting();
    counterRunning_ = false;
    return true;
}

}  // namespace loadprobe::engine
