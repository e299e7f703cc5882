#pragma once

// Millisecond timing on a high-resolution clock (PerfClock), the countdown and stopwatch built
// on it (PerfTimer), and the two priority steps of a run.

#include <cstdint>
#include <memory>

#include "engine/BenchLog.h"
#include "platform/Platform.h"

namespace loadprobe::engine {

// Process-wide clock base, written by initClockBase and read by every PerfClock.
struct ClockBase {
    uint64_t baseCounter = 0;
    uint64_t baseStamp = 0;
    uint64_t counterFrequency = 0;
    uint64_t calibrationDeadline = 0;
    uint64_t stampFrequency = 0;  // 0 before the first calibration
    uint64_t stampLimit = 0;      // 0 before the first calibration
    uint32_t processorClass = 2;  // 1 on a single-processor machine
};

// Constants every clock copies: calibration delay, trust window, units per second, class.
struct ClockSettings {
    uint32_t calibrationDelayMs = 2000;
    uint32_t trustWindowMs = 2000;
    uint32_t unitsPerSecond = 1000;
    uint32_t processorClass = 2;
};

ClockBase& clockBase();
void initClockBase(platform::Platform& platform);

inline constexpr int kClockReady = 0;
inline constexpr int kClockNotReady = 21;  // no performance counter
inline constexpr int kClockOutOfMemory = 14;

class PerfClock {
    struct Key {
        explicit Key() = default;
    };

public:
    // Returns kClockReady with a clock in counter mode; kClockNotReady without a counter and
    // kClockOutOfMemory when the clock cannot be allocated, both with the clock left empty.
    static int create(platform::Platform& platform, std::unique_ptr<PerfClock>& clock);
    // Only create() can make the key.
    PerfClock(Key, platform::Platform& platform);

    // Milliseconds since the clock was created.
    uint64_t now();
    bool stampMode() const { return stampMode_; }

private:
    uint64_t read();
    bool calibrate();
    uint64_t stampUnits(uint64_t stampFrequency) const;

    platform::Platform& platform_;
    uint64_t lastStamp_ = 0;
    uint64_t lastCounter_ = 0;
    uint64_t startStamp_ = 0;
    uint64_t startCounter_ = 0;
    uint64_t lastResult_ = 0;
    bool stampMode_ = false;
    ClockSettings settings_;
};

class PerfTimer {
public:
    explicit PerfTimer(platform::Platform& platform);
    ~PerfTimer();
    PerfTimer(const PerfTimer&) = delete;
    PerfTimer& operator=(const PerfTimer&) = delete;

    void startCountdown(uint64_t durationMs);
    bool isRunning();
    void startStopwatch();
    void stopStopwatch();
    int64_t elapsedTime() const { return end_ - start_; }

private:
    uint64_t now();

    platform::Platform& platform_;
    int64_t elapsed_ = 0;
    int64_t end_ = 0;
    int64_t start_ = 0;
    int64_t duration_ = 0;
    std::unique_ptr<PerfClock> clock_;
};

void raiseRunPriority(platform::Platform& platform, BenchLog& log);
void restorePriority(platform::Platform& platform, BenchLog& log);

}  // namespace loadprobe::engine
