// Processor names from scripted CPUID answers, and the clock over a virtual sleep.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "app/Program.h"
#include "cpuid/CpuInfo.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

constexpr uint32_t kGenu = 0x756E6547;
constexpr uint32_t kAuth = 0x68747541;

// Packs type, family and model into the places the leaf-1 EAX signature keeps them, leaving the
// stepping zero: signature(5, 6, 1) gives 0x1000 | 0x500 | 0x60 = 0x1560.
uint32_t signature(int family, int model, int type = 0) {
    return static_cast<uint32_t>(type << 12 | family << 8 | model << 4);
}

// One scripted processor for the name tables: the vendor word and the leaf-1 EAX and EBX, with the
// full name identify() is expected to reach.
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
    // Leaf 0 claims leaf 1 as the highest basic leaf and puts the vendor word in EBX, so only the
    // signature tables can name the processor.
    platform.cpuidLeaves[0] = {1, c.vendor, 0, 0};
    platform.cpuidLeaves[1] = {c.eax, c.ebx, 0, 0};
    cpuid::CpuInfo info(platform);
    info.identify();
    EXPECT_EQ(info.fullName, c.name);
}

// For the vendor given by kAuth, the type field picks the name's prefix: type 0 gives "Original
// OEM", 1 "Overdrive", 2 "Dual-capable", and 3 none. A vendor word that matches neither kGenu nor
// kAuth gives "Unknown".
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

// A signature with the extended fields: the family field reads 15 once the family is beyond 14
// and the extended family holds the rest; the model's high half goes to the extended model.
uint32_t extendedSignature(int family, int model) {
    // For extendedSignature(0x19, 0x01), the family field reads 15 and the extended family 10, and
    // the model splits into 0 and 1, giving 0xA00000 | 0xF00 | 0x10 = 0xA00F10.
    const int baseFamily = family < 15 ? family : 15;
    const int extendedFamily = family < 15 ? 0 : family - 15;
    return static_cast<uint32_t>(extendedFamily << 20 | (model >> 4) << 16 | baseFamily << 8 |
                                 (model & 0xF) << 4);
}

// Leaves 0x80000000 to 0x80000004 as a processor answers them: the last extended leaf, then the
// brand string's 48 bytes (zero-filled past its end) in EAX, EBX, ECX, EDX order.
void giveBrand(VirtualPlatform& platform, uint32_t lastExtendedLeaf, std::string brand) {
    // The value set here decides whether the brand leaves exist at all. Anything below 0x80000004
    // leaves identify() with the tables only, as the last cases show.
    platform.cpuidLeaves[0x80000000] = {lastExtendedLeaf, 0, 0, 0};
    EXPECT_LE(brand.size(), 48u) << "more than the leaves hold";
    // Pads the brand with zero bytes to the full 48, so a short brand ends in zero bytes and a
    // 48-byte brand has no terminator.
    brand.resize(48, '\0');
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        std::array<uint32_t, 4> regs{};
        // Each leaf takes the next 16 bytes as four 32-bit words, copied in the host's byte order.
        std::memcpy(regs.data(), brand.data() + 16 * leaf, 16);
        platform.cpuidLeaves[0x80000002 + leaf] = {regs[0], regs[1], regs[2], regs[3]};
    }
}

struct BrandCase {
    const char* what;
    uint32_t vendor;
    uint32_t eax;
    uint32_t ebx;
    uint32_t lastExtendedLeaf;
    std::string brand;
    const char* name;
};

class CpuBrandTest : public ::testing::TestWithParam<BrandCase> {};

// The expected names show that a brand string is used only for processors the tables do not know.
// A known old signature keeps its table name even when a brand string is present, and an empty or
// all-blank brand falls back to the tables.
TEST_P(CpuBrandTest, NewProcessorsByTheirBrandOldOnesByTheTables) {
    const BrandCase& c = GetParam();
    VirtualPlatform platform;
    // Leaf 0 reports a highest basic leaf of 0x20 here, unlike the name-table cases.
    platform.cpuidLeaves[0] = {0x20, c.vendor, 0, 0};
    platform.cpuidLeaves[1] = {c.eax, c.ebx, 0, 0};
    giveBrand(platform, c.lastExtendedLeaf, c.brand);
    cpuid::CpuInfo info(platform);
    info.identify();
    EXPECT_EQ(info.fullName, c.name) << c.what;
}

constexpr uint32_t kCent = 0x746E6543;  // "Cent"
constexpr uint32_t kAllLeaves = 0x80000008;

INSTANTIATE_TEST_SUITE_P(
    Brands, CpuBrandTest,
    ::testing::Values(
        BrandCase{"a current server processor of the family that was the Pentium Pro's", kGenu,
                  extendedSignature(6, 0xA7), 0, kAllLeaves,
                  "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz",
                  "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz"},
        BrandCase{"a family beyond 15, padded at the end", kAuth, extendedSignature(0x19, 0x01), 0,
                  kAllLeaves, "AMD EPYC 7B13 64-Core Processor                 ",
                  "AMD EPYC 7B13 64-Core Processor"},
        BrandCase{"padded at the front, its words spaced out into columns", kGenu,
                  extendedSignature(6, 0x17), 0, kAllLeaves,
                  "   Intel(R) Core(TM)2 CPU     P8600  @ 2.40GHz",
                  "Intel(R) Core(TM)2 CPU P8600 @ 2.40GHz"},
        BrandCase{"all 48 bytes used, no terminator", kAuth, extendedSignature(0x17, 0x31), 0,
                  kAllLeaves, std::string(47, 'x') + "y",
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy"},
        BrandCase{"another vendor's new processor", kCent, extendedSignature(7, 0x3B), 0,
                  kAllLeaves, "ZHAOXIN KaiXian KX-U6780A@2.7GHz",
                  "ZHAOXIN KaiXian KX-U6780A@2.7GHz"},
        BrandCase{"an old processor that has a brand string keeps its table name", kGenu,
                  signature(15, 2), 10, kAllLeaves, "      Intel(R) Pentium(R) 4 CPU 2.40GHz",
                  "Intel Pentium 4 Northwood"},
        BrandCase{"an old AMD processor keeps its table name", kAuth, signature(6, 4, 0), 0,
                  kAllLeaves, "AMD Athlon(tm) Processor",
                  "Original OEM AMD Athlon (Thunderbird core)"},
        BrandCase{"no brand leaves: the tables", kGenu, extendedSignature(6, 0xA7), 0, 0x80000001,
                  "Intel(R) Xeon(R)", "Intel Pentium 3/Xeon (ext. L2 cache)"},
        BrandCase{"no extended leaves at all: leaf 0x80000000 answers a basic leaf", kGenu,
                  extendedSignature(6, 0xA7), 0, 0x00000020, "Intel(R) Xeon(R)",
                  "Intel Pentium 3/Xeon (ext. L2 cache)"},
        BrandCase{"an empty brand string", kAuth, extendedSignature(0x19, 0x01), 0, kAllLeaves, "",
                  "Original OEM AMD (Unknown model)"},
        BrandCase{"a brand string of blanks", kGenu, extendedSignature(6, 0xA7), 0, kAllLeaves,
                  std::string(48, ' '), "Intel Pentium 3/Xeon (ext. L2 cache)"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(CpuInfo, ClockFromTheStampOverTheCounter) {
    // 120,000,000 stamp ticks over 178,977 counter ticks at 3,579,545 per second.
    VirtualPlatform platform;
    // Bit 4 of leaf-1 EDX is the time stamp counter flag; without it measureClock measures
    // nothing.
    platform.cpuidLeaves[1] = {0, 0, 0, 1u << 4};
    platform.counterFrequency = 3579545;
    platform.scriptedCounter = {1000, 1000 + 178977};
    // The stamp advances 120,000,000 ticks over 178,977 counter ticks. At 3,579,545 per second
    // that is 120,000,000 × 3,579,545 / 178,977 = 2,400,003,352.38 Hz, cut to 2400003352.
    platform.scriptedStamp = {777, 777 + 120000000};
    cpuid::CpuInfo info(platform);
    // With a zero wait, measureClock returns the stored clockHz, still 0 here. It neither sleeps
    // nor reads the counter, so both scripted counter values remain for the call below.
    EXPECT_EQ(info.measureClock(0), 0);
    EXPECT_EQ(info.measureClock(50), 2400003352);
    EXPECT_EQ(info.clockHz, 2400003352);
    EXPECT_EQ(platform.sleeps, (std::vector<uint32_t>{50}));
    // The later zero-wait call returns the value stored by the measurement. The counter script was
    // used up by that measurement, so reading it again would fail.
    EXPECT_EQ(info.measureClock(0), 2400003352);  // no counter read
    EXPECT_TRUE(platform.scriptedCounter.empty());
}

TEST(CpuInfo, ClockWithoutStampCounterChangesNothing) {
    VirtualPlatform platform;
    platform.cpuidLeaves[1] = {0, 0, 0, 0};
    platform.priorityClass = platform::PriorityClass::High;
    cpuid::CpuInfo info(platform);
    // A clock set beforehand survives: without the flag the call returns 0 and leaves priority and
    // sleep untouched.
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
    // The priority class is raised first and set back last, and the thread priority is raised and
    // set back between them. The measurement ends on the class and thread priority it found, and
    // the affinity is left as it was.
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
    // The processor line is the full name followed by the clock in MHz with two decimals:
    // 2,400,000,000 Hz prints as 2400.00.
    EXPECT_EQ(app::identifyProcessor(platform), "Intel Pentium 4 Northwood 2400.00 Mhz");

    platform.cpuidLeaves[1].edx = 0;  // no stamp counter: the clock reads 0
    EXPECT_EQ(app::identifyProcessor(platform), "Intel Pentium 4 Northwood 0.00 Mhz");

    platform.cpuidPresent = false;
    // With no CPUID at all, the whole line is this fixed text; the expected spelling is matched
    // exactly.
    EXPECT_EQ(app::identifyProcessor(platform), "Unknown CPU (faulure)");
}

TEST(ProcessorLine, BrandStringAndTheMeasuredClock) {
    VirtualPlatform platform;
    platform.cpuidLeaves[0] = {0x20, kGenu, 0, 0};
    platform.cpuidLeaves[1] = {extendedSignature(6, 0xA7), 0, 0, 1u << 4};
    giveBrand(platform, 0x80000008, "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz");
    // 2,599,210,000 Hz prints as 2599.21, appended after the brand string the tables were not
    // asked for.
    platform.stampHz = 2599210000;
    EXPECT_EQ(app::identifyProcessor(platform),
              "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz 2599.21 Mhz");
}

}  // namespace
}  // namespace loadprobe::testing
