#pragma once

// What a run is doing right now, for a front end that shows progress from another thread.
// The run only stores into these atomics: no allocation, no I/O, no waiting in its loops.

#include <atomic>
#include <cstdint>

namespace loadprobe::engine {

struct RunProgress {
    static constexpr int32_t kIdle = -1;

    static constexpr int32_t kBatchPasses = 5;

    std::atomic<int32_t> batchPass{0};  // 1..5 in a batch, 0 in a single run
    std::atomic<int32_t> mode{kIdle};   // the TestMode being measured, or kIdle
    std::atomic<uint32_t> sources{0};   // sources of the measurement
    std::atomic<uint32_t> samplesTaken{0};
    std::atomic<uint64_t> samplesExpected{0};
};

}  // namespace loadprobe::engine
