#pragma once

// CPU load from an idle-loop counter: the share of the processors that the counter threads
// did not get since the previous sample, in percent (0.01 to 100).

#include <cstdint>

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

private:
    platform::Platform& platform_;
    IdleCounter& counter_;
    uint32_t calibrationMs_ = 0;
    uint32_t lastTick_ = 0;
    uint32_t calibrationCount_ = 0;
    bool counterRunning_ = false;
};

}  // namespace loadprobe::engine
