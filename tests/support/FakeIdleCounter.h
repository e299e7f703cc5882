#pragma once

// A scripted idle counter: calibration reaches a chosen count in a chosen time on the virtual
// clock, takeCount hands out queued counts, idleTime queued processor times (when the counter
// is told it can read them), and the counter records what the meter asked.

#include <cstdint>
#include <deque>

#include "engine/CpuLoadMeter.h"
#include "engine/IdleCounter.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {

class FakeIdleCounter : public engine::IdleCounter {
public:
    // With a platform, calibrate() moves its clock on by calibrationMs.
    explicit FakeIdleCounter(VirtualPlatform* platform = nullptr) : platform_(platform) {}

    // Script
    uint32_t calibrationCount = engine::kCalibrationIterations;
    uint32_t calibrationMs = 1000;
    bool startSucceeds = true;
    uint32_t processors = 1;
    std::deque<uint64_t> counts;  // taken one per takeCount(); 0 once empty
    // Off: the counter threads' processor time cannot be read, and the meter counts
    // iterations. On: one summed processor time per idleTime() while counting, the first for
    // the meter's start; a read fails once they are used up.
    bool readsProcessorTime = false;
    std::deque<uint64_t> idleTimesNs;
    // Where the counter says it counted once it has started.
    engine::IdlePlacement placementOnStart = engine::IdlePlacement::NotReported;

    // Record
    uint32_t calibrations = 0;
    uint32_t lastMaxIterations = 0;
    uint32_t lastMaxMs = 0;
    // The priorities the platform had while calibrating (class, thread).
    platform::PriorityClass classDuringCalibration = platform::PriorityClass::Normal;
    platform::ThreadPriority threadDuringCalibration = platform::ThreadPriority::Normal;
    uint32_t starts = 0;
    uint32_t stops = 0;
    uint32_t takes = 0;
    uint32_t idleTimeReads = 0;
    bool counting = false;
    engine::IdleMeasure measure = engine::IdleMeasure::None;
    engine::IdlePlacement placed = engine::IdlePlacement::NotReported;

    uint32_t calibrate(uint32_t maxIterations, uint32_t maxMs) override {
        ++calibrations;
        lastMaxIterations = maxIterations;
        lastMaxMs = maxMs;
        if (platform_ != nullptr) {
            classDuringCalibration = platform_->priorityClass;
            threadDuringCalibration = platform_->priority;
            platform_->advanceMs(calibrationMs);
        }
        return calibrationCount;
    }
    bool startCounting() override {
        ++starts;
        counting = startSucceeds;
        if (startSucceeds) {
            measure = readsProcessorTime ? engine::IdleMeasure::ProcessorTime
                                         : engine::IdleMeasure::Iterations;
            placed = placementOnStart;
        }
        return startSucceeds;
    }
    uint64_t takeCount() override {
        ++takes;
        if (counts.empty()) return 0;
        const uint64_t n = counts.front();
        counts.pop_front();
        return n;
    }
    void stopCounting() override {
        ++stops;
        counting = false;
    }
    uint32_t counterThreads() const override { return counting ? processors : 0; }
    bool idleTime(uint64_t& ns) override {
        ++idleTimeReads;
        if (!counting || !readsProcessorTime || idleTimesNs.empty()) return false;
        ns = idleTimesNs.front();
        idleTimesNs.pop_front();
        return true;
    }
    engine::IdleMeasure idleMeasure() const override { return measure; }
    engine::IdlePlacement placement() const override { return placed; }

private:
    VirtualPlatform* platform_;
};

}  // namespace loadprobe::testing
