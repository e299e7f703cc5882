// Processor names from scripted CPUID answers, and the clock over a virtual sleep.

#include <gtest/gtest.h>

#include "app/Program.h"
#include "cpuid/CpuInfo.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

constexpr uint32_t kGenu = 0x756E6547;
constexpr uint32_t kAuth = 0x68747541;

uint32_t signature(int family, int model, int type = 0) {
    return static_cast<uint32_t>(type << 12 | family << 8 | model << 4);
}

struct NameCase {
    uint32_t vendor;
    uint32_t eax;
    uint32_t ebx;  // brand index in the low byte
    const char* name;
};

class CpuNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CpuNameTest, TablesNameTheProcessor) {
    const NameCase& c = GetParam();
    VirtualPlatform platform;
    platform.cpuidLeaves[0] = {1, c.vendor, 0, 0};
    platform.cpuidLeaves[1] = {c.eax, c.ebx, 0, 0};
    cpuid::CpuInfo info(platform);
    info.identify();
    EXPECT_EQ(info.fullName, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CpuNameTest,
    ::testing::Values(
        NameCase{kGenu, signature(3, 9), 0, "Intel i386"},
        NameCase{kGenu, signature(4, 9), 0, "Intel i486 write-back enhanced DX4"},
        NameCase{kGenu, signature(4, 8), 0, "Intel i486 DX4"},
        NameCase{kGenu, signature(4, 6), 0, "Intel i486 (Unknown model)"},
        NameCase{kGenu, signature(5, 8), 0, "Intel Pentium MMX (P55C core)"},
        NameCase{kGenu, signature(5, 9), 0, "Intel Pentium (Unknown P5-model)"},
        NameCase{kGenu, signature(6, 8), 2, "Intel Pentium 3 w/ L2 cache"},
        NameCase{kGenu, signature(6, 8), 5, "Intel Pentium 3 core (unknown model) w/ L2 cache"},
        NameCase{kGenu, signature(6, 10), 3, "Intel Pentium 3 Xeon w/ int L2 cache"},
        NameCase{kGenu, signature(6, 11), 7,
                 "Intel Celeron mobile (Tualatin core) w/ int L2 cache"},
        NameCase{kGenu, signature(6, 11), 0x16,
                 "Intel Pentium 3 Tualatin core (unknown) w/ int L2 cache"},
        NameCase{kGenu, signature(6, 11), 0x14, "Intel Pentium 3 (Tualatin core) w/ int L2 cache"},
        NameCase{kGenu, signature(6, 2), 0, "Intel Pentium Pro (Unknown model)"},
        NameCase{kGenu, signature(15, 0), 8, "Intel Pentium 4 Willamette (A-Step)"},
        NameCase{kGenu, signature(15, 1), 3, "Intel Pentium 4 Willamette Xeon"},
        NameCase{kGenu, signature(15, 2), 10, "Intel Pentium 4 Northwood"},
        NameCase{kGenu, signature(15, 2), 12, "Intel Pentium 4 Northwood Xeon"},
        NameCase{kGenu, signature(15, 3), 9, "Intel Pentium 4 (Unknown model)"},
        NameCase{kGenu, signature(7, 0), 0, "Intel (Unknown model)"},
        NameCase{kAuth, signature(6, 4, 0), 0, "Original OEM AMD Athlon (Thunderbird core)"},
        NameCase{kAuth, signature(6, 4, 3), 0, "AMD Athlon (Thunderbird core)"},
        NameCase{kAuth, signature(6, 8, 0), 0, "Original OEM AMD K7 (Unknown model)"},
        NameCase{kAuth, signature(5, 6, 1), 0, "Overdrive AMD K6 (0.30 \xB5m)"},
        NameCase{kAuth, signature(4, 14, 2), 0, "Dual-capable AMD 5x86"},
        NameCase{kAuth, signature(15, 1, 0), 0, "Original OEM AMD (Unknown model)"},
        NameCase{0x746E6543, signature(6, 4), 0, "Unknown"}));

TEST(CpuInfo, ClockFromTheStampOverTheCounter) {
    // 120,000,000 stamp ticks over 178,977 counter ticks at 3,579,545 per second.
    VirtualPlatform platform;
    platform.cpuidLeaves[1] = {0, 0, 0, 1u << 4};
    platform.counterFrequency = 3579545;
    platform.scriptedCounter = {1000, 1000 + 178977};
    platform.scriptedStamp = {777, 777 + 120000000};
    cpuid::CpuInfo info(platform);
    EXPECT_EQ(info.measureClock(0), 0);
    EXPECT_EQ(info.measureClock(50), 2400003352);
    EXPECT_EQ(info.clockHz, 2400003352);
    EXPECT_EQ(platform.sleeps, (std::vector<uint32_t>{50}));
    EXPECT_EQ(info.measureClock(0), 2400003352);  // no counter read
    EXPECT_TRUE(platform.scriptedCounter.empty());
}

TEST(CpuInfo, ClockWithoutStampCounterChangesNothing) {
    VirtualPlatform platform;
    platform.cpuidLeaves[1] = {0, 0, 0, 0};
    platform.priorityClass = platform::PriorityClass::High;
    cpuid::CpuInfo info(platform);
    info.clockHz = 1234;
    EXPECT_EQ(info.measureClock(50), 0);
    EXPECT_EQ(info.clockHz, 1234);
    EXPECT_TRUE(platform.priorityChanges.empty());
    EXPECT_TRUE(platform.sleeps.empty());
}

TEST(CpuInfo, MeasurementRestoresPrioritiesAndAffinity) {
    VirtualPlatform platform;
    platform.cpuidLeaves[1] = {0, 0, 0, 1u << 4};
    platform.priorityClass = platform::PriorityClass::High;
    platform.priority = platform::ThreadPriority::Highest;
    platform.affinity = {2, 3};
    cpuid::CpuInfo info(platform);
    info.measureClock(50);
    EXPECT_EQ(platform.priorityChanges,
              (std::vector<std::string>{"class 0x100", "thread 15", "thread 2", "class 0x80"}));
    EXPECT_EQ(platform.affinity, (std::vector<int>{2, 3}));
    EXPECT_EQ(platform.sleeps, (std::vector<uint32_t>{50}));
}

TEST(ProcessorLine, NameAndClockOrTheFaultText) {
    VirtualPlatform platform;
    platform.cpuidLeaves[0] = {1, kGenu, 0, 0};
    platform.cpuidLeaves[1] = {signature(15, 2), 10, 0, 1u << 4};
    platform.stampHz = 2400000000;
    EXPECT_EQ(app::identifyProcessor(platform), "Intel Pentium 4 Northwood 2400.00 Mhz");

    platform.cpuidLeaves[1].edx = 0;  // no stamp counter: the clock reads 0
    EXPECT_EQ(app::identifyProcessor(platform), "Intel Pentium 4 Northwood 0.00 Mhz");

    platform.cpuidPresent = false;
    EXPECT_EQ(app::identifyProcessor(platform), "Unknown CPU (faulure)");
}

}  // namespace
}  // namespace loadprobe::testing
