/*
 * Single-byte names CpuInfo shows for a processor: tables that map a CPUID model, or for three
 * Intel family 6 models a brand id, to a name, each with the text used when no row matches, plus
 * the vendor fallback and the processor line's format. Rows need not be sorted or gap-free, since
 * lookup scans each table from the start and takes the first match.
 */
#pragma once

// Processor name tables. "\xB5" is the single-byte micro sign.

namespace loadprobe::cpuid::text {

inline constexpr const char* kUnknownVendor = "Unknown";
inline constexpr const char* kUnknownCpu = "Unknown CPU (faulure)";
// A printf-style format filled with a name and a number printed with two decimals.
inline constexpr const char* kCpuLineFormat = "%s %.2f Mhz";

// identify() passes the 4-bit model field of CPUID leaf 1, so from there only rows 0 to 15 can
// match.
struct ModelName {
    int model;
    const char* name;
};

// Models 6 and 10 to 15 have no row and take kIntelFamily4Unknown.
inline constexpr ModelName kIntelFamily4[] = {
    {0, "Intel i486 DX-25/33"},
    {1, "Intel i486 DX-50"},
    {2, "Intel i486 SX"},
    {3, "Intel i486 DX2 w/ i487"},
    {4, "Intel i486 SL"},
    {5, "Intel i486 SX2"},
    {7, "Intel i486 write-back enhanced DX2"},
    {8, "Intel i486 DX4"},
    {9, "Intel i486 write-back enhanced DX4"},
};
inline constexpr const char* kIntelFamily4Unknown = "Intel i486 (Unknown model)";

// Models 4 and 8 carry the same name; 5, 6 and 9 to 15 have no row.
inline constexpr ModelName kIntelFamily5[] = {
    {0, "Intel Pentium (P5 A-Step core)"},   {1, "Intel Pentium 60/66 (P5 core)"},
    {2, "Intel Pentium 75-200 (P54C core)"}, {3, "Intel Pentium for 486 (P24T overdrive core)"},
    {4, "Intel Pentium MMX (P55C core)"},    {7, "Intel Pentium (P54C core)"},
    {8, "Intel Pentium MMX (P55C core)"},
};
inline constexpr const char* kIntelFamily5Unknown = "Intel Pentium (Unknown P5-model)";

// Models 8, 10 and 11 never reach this table, as intelFamily6 sends them to the brand tables; 2,
// 4, 9 and 12 to 15 have no row.
inline constexpr ModelName kIntelFamily6[] = {
    {0, "Intel Pentium Pro (P6 A-Step core)"}, {1, "Intel Pentium Pro (P6 core)"},
    {3, "Intel Pentium 2 (Model 3 core)"},     {5, "Intel Pentium 2/Xeon/Celeron (Model 5 core)"},
    {6, "Intel Celeron w/ L2 cache"},          {7, "Intel Pentium 3/Xeon (ext. L2 cache)"},
};
inline constexpr const char* kIntelFamily6Unknown = "Intel Pentium Pro (Unknown model)";

// Family 6 models named by brand id: {brand id, name}, then the name for any other brand id.
struct BrandName {
    // identify() passes the low four bits of EBX from leaf 1, so ids above 15 cannot arrive from
    // there.
    int brandId;
    const char* name;
};
inline constexpr BrandName kIntelModel8[] = {{1, "Intel Celeron w/ L2 cache"},
                                             {2, "Intel Pentium 3 w/ L2 cache"},
                                             {3, "Intel Pentium 3 Xeon w/ L2 cache"}};
inline constexpr const char* kIntelModel8Other = "Intel Pentium 3 core (unknown model) w/ L2 cache";
inline constexpr BrandName kIntelModel10[] = {{1, "Intel Celeron w/ int L2 cache"},
                                              {2, "Intel Pentium 3 w/ int L2 cache"},
                                              {3, "Intel Pentium 3 Xeon w/ int L2 cache"}};
inline constexpr const char* kIntelModel10Other = "Intel Pentium 3 core (unknown) w/ int L2 cache";
// Model 11 uses brand ids 3, 4 and 7, so the same id names different products under models 8, 10
// and 11.
inline constexpr BrandName kIntelModel11[] = {
    {3, "Intel Celeron (Tualatin core) w/ int L2 cache"},
    {4, "Intel Pentium 3 (Tualatin core) w/ int L2 cache"},
    {7, "Intel Celeron mobile (Tualatin core) w/ int L2 cache"}};
inline constexpr const char* kIntelModel11Other =
    "Intel Pentium 3 Tualatin core (unknown) w/ int L2 cache";

inline constexpr const char* kIntelFamily3 = "Intel i386";
// The Pentium 4 names are chosen in intelFamily15 from model 0, 1 or 2 and the brand id, not from
// a table.
inline constexpr const char* kWillametteAStep = "Intel Pentium 4 Willamette (A-Step)";
inline constexpr const char* kWillametteAStepXeon = "Intel Pentium 4 Willamette Xeon (A-Step)";
inline constexpr const char* kWillamette = "Intel Pentium 4 Willamette";
inline constexpr const char* kWillametteXeon = "Intel Pentium 4 Willamette Xeon";
inline constexpr const char* kNorthwood = "Intel Pentium 4 Northwood";
inline constexpr const char* kNorthwoodXeon = "Intel Pentium 4 Northwood Xeon";
inline constexpr const char* kIntelFamily15Unknown = "Intel Pentium 4 (Unknown model)";
inline constexpr const char* kIntelUnknown = "Intel (Unknown model)";

// Indexed by the 2-bit type field; amdName uses a row only for 0 to 2, followed by one blank and
// the model name.
inline constexpr const char* kAmdTypes[] = {"Original OEM", "Overdrive", "Dual-capable"};

// Models 0 to 2, 4 to 6 and 10 to 13 take kAmdFamily4Unknown.
inline constexpr ModelName kAmdFamily4[] = {
    {3, "AMD 80486 DX2"}, {7, "AMD 80486 write-back enhanced DX2"},
    {8, "AMD 80486 DX4"}, {9, "AMD 80486 write-back enhanced DX4"},
    {14, "AMD 5x86"},     {15, "AMD 5x86 write-back enhanced"},
};
inline constexpr const char* kAmdFamily4Unknown = "AMD 80486 or 5x86 (Unknown model)";
inline constexpr ModelName kAmdFamily5[] = {
    {0, "AMD K5 SSA5 (PR75, PR90, PR100)"},
    {1, "AMD K5 5k86 (PR120, PR133)"},
    {2, "AMD K5 5k86 (PR166)"},
    {3, "AMD K5 5k86 (PR200)"},
    {6, "AMD K6 (0.30 \xB5m)"},
    {7, "AMD K6 (0.25 \xB5m)"},
    {8, "AMD K6-2"},
    {9, "AMD K6-3"},
    {13, "AMD K6-2+ or K6-3+ (0.18 \xB5m)"},
};
inline constexpr const char* kAmdFamily5Unknown = "AMD K5 or K6 (Unknown model)";
inline constexpr ModelName kAmdFamily6[] = {
    {1, "AMD Athlon (0.25 \xB5m)"},
    {2, "AMD Athlon (0.18 \xB5m)"},
    {3, "AMD Duron (Spitfire core)"},
    {4, "AMD Athlon (Thunderbird core)"},
    {6, "AMD Athlon MP/Mobile Athlon (Palomino core)"},
    {7, "AMD Mobile Duron (Morgan core)"},
};
inline constexpr const char* kAmdFamily6Unknown = "AMD K7 (Unknown model)";
inline constexpr const char* kAmdUnknown = "AMD (Unknown model)";

}  // namespace loadprobe::cpuid::text
