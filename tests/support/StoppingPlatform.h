#pragma once

// A virtual platform that raises a stop request once its clock reaches a chosen time, as a
// signal that arrives while the program sleeps would: the request is seen when the sleep ends.

#include <atomic>
#include <cstdint>
#include <limits>

#include "support/VirtualPlatform.h"

namespace loadprobe::testing {

class StoppingPlatform : public VirtualPlatform {
public:
    std::atomic<int> stop{0};  // the request: a signal number, 0 for none
    uint64_t stopAtMs = std::numeric_limits<uint64_t>::max();
    int signal = 2;

    void sleep(uint32_t ms) override {
        VirtualPlatform::sleep(ms);
        if (elapsedMs() >= stopAtMs) stop = signal;
    }
};

}  // namespace loadprobe::testing
