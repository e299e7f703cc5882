/*
 * Names the processor and measures its clock. identify() decodes vendor, family, model and type
 * from CPUID leaves 0 and 1 and looks the name up in the tables of cpuid/Texts.h; for a signature
 * with extended fields it prefers the tidied brand string. measureClock() counts time-stamp ticks
 * over a sleep timed by the performance counter, with the thread raised and pinned for that span
 * only, and caches the rate in clockHz.
 */
#include "cpuid/CpuInfo.h"

#include <span>
#include <string_view>
#include <vector>

#include "cpuid/Texts.h"

namespace loadprobe::cpuid {

namespace {

constexpr uint32_t kVendorAmd = 0x68747541;    // "Auth"
constexpr uint32_t kVendorIntel = 0x756E6547;  // "Genu"
constexpr uint32_t kTscFeature = 1u << 4;

// The brand string lives in three extended leaves; leaf kExtendedLeaves says how far they go.
constexpr uint32_t kExtendedLeaves = 0x80000000;
constexpr uint32_t kFirstBrandLeaf = 0x80000002;
constexpr uint32_t kLastBrandLeaf = 0x80000004;

// Scans from the first row and returns the first match; a model with no row gets the fallback
// text.
const char* byModel(std::span<const text::ModelName> table, int32_t model, const char* other) {
    for (const auto& entry : table) {
        if (entry.model == model) return entry.name;
    }
    return other;
}

const char* byBrand(std::span<const text::BrandName> table, int32_t brandId, const char* other) {
    for (const auto& entry : table) {
        if (entry.brandId == brandId) return entry.name;
    }
    return other;
}

// Models 8, 10 and 11 are named by brand id from their own tables; every other model is looked up
// by model alone, so brandId does not matter there.
const char* intelFamily6(int32_t model, int32_t brandId) {
    switch (model) {
        case 8:
            return byBrand(text::kIntelModel8, brandId, text::kIntelModel8Other);
        case 10:
            return byBrand(text::kIntelModel10, brandId, text::kIntelModel10Other);
        case 11:
            return byBrand(text::kIntelModel11, brandId, text::kIntelModel11Other);
        default:
            return byModel(text::kIntelFamily6, model, text::kIntelFamily6Unknown);
    }
}

const char* intelFamily15(int32_t model, int32_t brandId) {
    switch (model) {
        case 0:
            // Brand id 8 picks the non-Xeon name for models 0 and 1, and 9 or 10 does for model 2;
            // any other id, 0 included, picks the Xeon name.
            return brandId == 8 ? text::kWillametteAStep : text::kWillametteAStepXeon;
        case 1:
            return brandId == 8 ? text::kWillamette : text::kWillametteXeon;
        case 2:
            return brandId == 9 || brandId == 10 ? text::kNorthwood : text::kNorthwoodXeon;
        default:
            return text::kIntelFamily15Unknown;
    }
}

const char* amdModel(int32_t family, int32_t model) {
    switch (family) {
        case 4:
            return byModel(text::kAmdFamily4, model, text::kAmdFamily4Unknown);
        case 5:
            return byModel(text::kAmdFamily5, model, text::kAmdFamily5Unknown);
        case 6:
            return byModel(text::kAmdFamily6, model, text::kAmdFamily6Unknown);
        default:
            return text::kAmdUnknown;
    }
}

// Puts the calling thread back to the priorities and affinity it had, on every way out.
class SavedScheduling {
public:
    // The state is read here, before the caller changes anything; copying is deleted so one object
    // restores it once.
    explicit SavedScheduling(platform::Platform& platform)
        : platform_(platform),
          affinity_(platform.threadAffinity()),
          priority_(platform.threadPriority()),
          class_(platform.processPriority()) {}
    ~SavedScheduling() {
        platform_.setThreadAffinity(affinity_);
        platform_.setThreadPriority(priority_);
        platform_.setProcessPriority(class_);
    }
    SavedScheduling(const SavedScheduling&) = delete;
    SavedScheduling& operator=(const SavedScheduling&) = delete;

    const std::vector<int>& affinity() const { return affinity_; }

private:
    platform::Platform& platform_;
    std::vector<int> affinity_;
    platform::ThreadPriority priority_;
    platform::PriorityClass class_;
};

// A processor that reports an extended family or model is newer than every table here.
bool beyondTheTables(uint32_t signature) {
    // Bits 16 to 19 hold the extended model and bits 20 to 27 the extended family: 0x000306A9 has
    // extended model 3 and so counts as beyond.
    const uint32_t extendedModel = (signature >> 16) & 0xF;
    const uint32_t extendedFamily = (signature >> 20) & 0xFF;
    return extendedModel != 0 || extendedFamily != 0;
}

void appendRegister(std::string& text, uint32_t value) {
    // Lowest byte first: 0x44434241 appends 0x41, 0x42, 0x43, 0x44 in that order.
    for (int byte = 0; byte < 4; ++byte) text += static_cast<char>((value >> (8 * byte)) & 0xFF);
}

// The 48 bytes of the brand string, cut at its terminator; empty where the processor has none.
// Without the extended leaves, leaf 0x80000000 answers with another leaf's registers, so its
// EAX must itself be an extended leaf number.
std::string rawBrand(platform::Platform& platform) {
    const uint32_t last = platform.cpuid(kExtendedLeaves).eax;
    // The answer must be in the extended range and reach the last brand leaf: 0x80000008 passes,
    // while 0x80000003 and 0x0000000D both return empty.
    if ((last & 0xFFFF0000) != kExtendedLeaves || last < kLastBrandLeaf) return {};
    std::string text;
    for (uint32_t leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf) {
        const platform::CpuidRegs regs = platform.cpuid(leaf);
        for (uint32_t value : {regs.eax, regs.ebx, regs.ecx, regs.edx}) appendRegister(text, value);
    }
    // Without a terminator, find gives npos and all 48 bytes stay.
    return text.substr(0, text.find('\0'));
}

// The brand string as the processor line shows it: the blanks around it dropped and every
// run of blanks inside it made one.
std::string tidyBrand(std::string_view raw) {
    // Some processors pad the name at the front and space its words out into columns.
    std::string name;
    bool blank = false;
    for (char c : raw) {
        if (c == ' ') {
            // A blank is remembered only once a character is kept, and written only before the
            // next one, so leading and trailing blanks vanish: "  ab   cd  " becomes "ab cd".
            blank = !name.empty();
            continue;
        }
        if (blank) name += ' ';
        blank = false;
        name += c;
    }
    return name;
}

}  // namespace

std::string intelName(int32_t family, int32_t model, int32_t brandId) {
    switch (family) {
        case 3:
            return text::kIntelFamily3;
        case 4:
            return byModel(text::kIntelFamily4, model, text::kIntelFamily4Unknown);
        case 5:
            return byModel(text::kIntelFamily5, model, text::kIntelFamily5Unknown);
        case 6:
            return intelFamily6(model, brandId);
        case 15:
            return intelFamily15(model, brandId);
        default:
            return text::kIntelUnknown;
    }
}

std::string amdName(int32_t type, int32_t family, int32_t model) {
    std::string name;
    // The type field has two bits, so 3 is the one value without a prefix; type 1, family 5, model
    // 8 gives "Overdrive AMD K6-2".
    if (type >= 0 && type < 3) name = std::string(text::kAmdTypes[type]) + " ";
    return name + amdModel(family, model);
}

void CpuInfo::identify() {
    const uint32_t vendor = platform_.cpuid(0).ebx;
    const platform::CpuidRegs signature = platform_.cpuid(1);
    // EAX bits 4 to 7 give the model, 8 to 11 the family and 12 to 13 the type; the extended
    // fields are not added in.
    model = static_cast<int32_t>((signature.eax >> 4) & 0xF);
    family = static_cast<int32_t>((signature.eax >> 8) & 0xF);
    type = static_cast<int32_t>((signature.eax >> 12) & 0x3);
    if (vendor == kVendorIntel) {
        // Set only on the Intel path; other vendors leave brandId as it was.
        brandId = static_cast<int32_t>(signature.ebx & 0xF);
        fullName = intelName(family, model, brandId);
    } else if (vendor == kVendorAmd) {
        fullName = amdName(type, family, model);
    } else {
        fullName = text::kUnknownVendor;
    }
    if (beyondTheTables(signature.eax)) {
        const std::string brand = tidyBrand(rawBrand(platform_));
        if (!brand.empty()) fullName = brand;
    }
}

int64_t CpuInfo::measureClock(uint32_t milliseconds) {
    if (milliseconds == 0) return clockHz;
    // Without the time-stamp counter or a performance counter frequency the result is 0 and
    // clockHz keeps its value.
    if ((platform_.cpuid(1).edx & kTscFeature) == 0) return 0;
    const uint64_t frequency = platform_.perfFrequency();
    if (frequency == 0) return 0;

    uint64_t q0 = 0, q1 = 0, t0 = 0, t1 = 0;
    {
        SavedScheduling saved(platform_);
        platform_.setProcessPriority(platform::PriorityClass::RealTime);
        platform_.setThreadPriority(platform::ThreadPriority::TimeCritical);
        // Pinned to the first processor it may use, so both stamps come from one processor's
        // counter.
        if (!saved.affinity().empty()) {
            platform_.setThreadAffinity(std::span(saved.affinity()).first(1));
        }
        platform_.cpuid(0);
        q0 = platform_.perfCounter();
        t0 = platform_.serialisedStamp();
        platform_.sleep(milliseconds);
        q1 = platform_.perfCounter();
        t1 = platform_.serialisedStamp();
    }
    // The SavedScheduling scope has closed, so the old scheduling is back before this. Example:
    // 3,000,000 counter ticks at 10,000,000 per second are 0.3 s, and 600,000,000 stamp ticks over
    // 0.3 s give 2,000,000,000 Hz.
    const long double elapsed =
        static_cast<long double>(q1 - q0) / static_cast<long double>(frequency);
    // A zero interval returns 0 and keeps the previous clockHz.
    if (elapsed <= 0) return 0;
    clockHz = static_cast<int64_t>(static_cast<long double>(t1 - t0) / elapsed);
    return clockHz;
}

}  // namespace loadprobe::cpuid
