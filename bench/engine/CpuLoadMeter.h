#pragma once

// CPU load from an idle-loop counter: the share of the processors that the counter threads
// did not get since the previous sample, in percent (0.01 to 100).

#include <cstdint>

#include "engine/IdleCounter.h"
#include "platform/Platform.h"

namespace loadprobe::engine {

inline constexpr uint32_t kCalibrationIterations = 5000000;
inline constexpr uint32_t kCalibrationMaxMs = 1000;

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
