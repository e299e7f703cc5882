#pragma once

// The idle loop's body, shared by the calibration and by every kind of counter so that they
// all cost the same per iteration: one serialising instruction (or, where there is no CPUID,
// a fixed work item chained through `work`) and one atomic increment.

#include <atomic>
#include <cstdint>

#include "platform/Platform.h"

namespace loadprobe::engine {

// Where there is no CPUID, the loop runs this instead: a dependent chain of multiplies and
// shifts that no compiler can fold and no out-of-order core can overlap, a few hundred cycles
// like a native CPUID. Only the same cost in calibration and counting matters.
inline uint64_t fixedWork(uint64_t x) {
    for (int i = 0; i < 64; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ULL;
        x ^= x >> 32;
    }
    return x;
}

inline constexpr uint64_t kWorkSeed = 0x9E3779B97F4A7C15ULL;

// A count of its own for every loop, each on its own cache line so that the loops never
// contend for one line.
struct alignas(64) PaddedCount {
    std::atomic<uint64_t> value{0};
};

class IdleLoopBody {
public:
    explicit IdleLoopBody(platform::Platform& platform)
        : platform_(platform), useCpuid_(platform.hasCpuid()) {}

    void operator()(std::atomic<uint64_t>& count, uint64_t& work) {
        if (useCpuid_) {
            platform_.cpuid(0);
        } else {
            work = fixedWork(work);
        }
        count.fetch_add(1, std::memory_order_relaxed);
    }
    // Publishes the fixed work's result so that the compiler has to compute it.
    void keep(uint64_t work) { sink_.store(work, std::memory_order_relaxed); }

private:
    platform::Platform& platform_;
    const bool useCpuid_;
    std::atomic<uint64_t> sink_{0};
};

}  // namespace loadprobe::engine
