#pragma once

// The processor's name from CPUID and its clock from the time-stamp counter.

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace loadprobe::cpuid {

class CpuInfo {
public:
    explicit CpuInfo(platform::Platform& platform) : platform_(platform) {}

    // Fills the record from CPUID; platform::CpuFault reaches the caller where there is none.
    // The tables name the processors up to the early 2000s; one that reports an extended family
    // or model is named by its own brand string, where it has one.
    void identify();
    // Measures the clock over a sleep of `milliseconds` and keeps it; 0 returns the last value.
    int64_t measureClock(uint32_t milliseconds);

    int64_t clockHz = 0;
    int32_t family = 0;
    int32_t model = 0;
    int32_t type = 0;
    int32_t brandId = 0;
    std::string fullName;  // single-byte text; at most 131 characters

private:
    platform::Platform& platform_;
};

// The names of the tables, for a decoded signature.
std::string intelName(int32_t family, int32_t model, int32_t brandId);
std::string amdName(int32_t type, int32_t family, int32_t model);

}  // namespace loadprobe::cpuid
