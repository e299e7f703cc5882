#pragma once

// CPU load: the share of the processors that the idle counter threads did not get since the
// previous sample, in percent (0.01 to 100). The share is measured from the processor time
// the kernel gave the counter threads; where the system cannot tell that, from the iterations
// they counted against the calibration.

#include <cstdint>
#include <optional>

#include "engine/IdleCounter.h"
#include "platform/Platform.h"

namespace loadprobe::engine {

inline constexpr uint32_t kCalibrationIterations = 5000000;
// The calibration holds every processor at real-time priority. Linux lets real-time threads
// run for at most 950 ms of every second (sched_rt_runtime_us) and then stops them for the
// rest of it; a calibration that ran into that pause would count less than the processor can
// and make every later interval read as idle. 900 ms stays clear of it with room for the
// loop's overshoot.
inline constexpr uint32_t kCalibrationMaxMs = 900;

// The load for n idle iterations over dtMs, against calibrationCount iterations in
// calibrationMs on each of `processors` processors.
float loadFromCounts(uint64_t n, uint32_t dtMs, uint32_t calibrationCount, uint32_t calibrationMs,
                     uint32_t processors);
// The load for idleNs of processor time given to `threads` counter threads over intervalNs.
float loadFromIdleTime(uint64_t idleNs, uint64_t intervalNs, uint32_t threads);

// What one sample read by each measure; the processor-time reading is absent where it could
// not be taken.
struct LoadReadings {
    float iterations = 100.0f;
    std::optional<float> processorTime;
};

class CpuLoadMeter {
public:
    CpuLoadMeter(platform::Platform& platform, IdleCounter& counter);
    ~CpuLoadMeter();
    CpuLoadMeter(const CpuLoadMeter&) = delete;
    CpuLoadMeter& operator=(const CpuLoadMeter&) = delete;

    bool start();
    bool sample(float& load);
    bool stop();

    uint32_t calibrationMs() const { return calibrationMs_; }
    uint32_t calibrationCount() const { return calibrationCount_; }
    // How the samples measure idle time: None before a successful start.
    IdleMeasure measure() const { return measure_; }
    // Both readings of the latest sample.
    const LoadReadings& readings() const { return readings_; }

private:
    // The counter threads' processor time and the high-resolution counter, read together.
    struct IdleMark {
        uint64_t counter = 0;
        uint64_t idleNs = 0;
        bool valid = false;
    };
    IdleMark readIdleMark();
    std::optional<float> processorTimeLoad();

    platform::Platform& platform_;
    IdleCounter& counter_;
    uint32_t calibrationMs_ = 0;
    uint32_t lastTick_ = 0;
    uint32_t calibrationCount_ = 0;
    bool counterRunning_ = false;
    IdleMeasure measure_ = IdleMeasure::None;
    IdleMark lastMark_;
    LoadReadings readings_;
};

}  // namespace loadprobe::engine
