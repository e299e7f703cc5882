/*
 * Applies one EAX listener property write, named by its property-set GUID and numeric id, to an
 * EaxListenerState that keeps a full EFX EAX reverb record plus the environment number, size and
 * flags. Each set has a table, indexed by id, that says how to read and convert that id's bytes.
 * applyEaxProperty finds the table entry, applies the write to a copy of the state, and copies it
 * back only on success. A whole-record write reads every field at its offset in record order but
 * applies the environment before the rest.
 */
#include "sound/openal/EaxProperties.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "sound/openal/AlConvert.h"
#include "sound/openal/EaxPresets.h"

namespace loadprobe::sound::openal {

namespace {

using api::kErrInvalidParam;
using api::kErrUnsupported;
using api::kOk;
using api::Result;
using Reverb = EFXEAXREVERBPROPERTIES;

enum class Kind {
    Nothing,       // accepted, changes nothing
    All,           // the set's whole record, field by field
    Environment,   // 32-bit number of a classic environment
    Size,          // environment size in metres: scales the times and delays
    LevelMb,       // 32-bit integer level in hundredths of a decibel, stored as a gain
    LevelMbFloat,  // the same as a float
    Value,         // float stored as it is
    Pan,           // three floats
    Flags,         // 32-bit flags; the decay limit is the one the reverb knows
    Volume1,       // the first generation's reverb volume, 0..1
    Damping1,      // the first generation's damping, 0..2, taken as the high decay ratio
};

// field is used by LevelMb, LevelMbFloat and Value, and pan only by Pan; min and max are the range
// that store checks after any millibel conversion, so for levels they are gain bounds.
struct Property {
    Kind kind = Kind::Nothing;
    float Reverb::*field = nullptr;
    float min = 0.0f;
    float max = 0.0f;
    float (Reverb::*pan)[3] = nullptr;
};

constexpr Property nothing() {
    return {};
}
constexpr Property of(Kind kind) {
    return {kind};
}
// The range is in gain units even though the caller writes millibels: the value is converted
// first, then checked.
constexpr Property level(float Reverb::*field, float min, float max) {
    return {Kind::LevelMb, field, min, max};
}
constexpr Property levelFloat(float Reverb::*field, float min, float max) {
    return {Kind::LevelMbFloat, field, min, max};
}
constexpr Property value(float Reverb::*field, float min, float max) {
    return {Kind::Value, field, min, max};
}
constexpr Property pan(float (Reverb::*field)[3]) {
    return {Kind::Pan, nullptr, 0, 0, field};
}

// Flags of the listener sets.
constexpr uint32_t kScaleDecayTime = 0x01;
// applySize tests the scale bits; kDecayHfLimit is mirrored into the reverb's iDecayHFLimit by
// Flags writes and by environment presets.
constexpr uint32_t kScaleReflectionsDelay = 0x04;
constexpr uint32_t kScaleReverbDelay = 0x10;
constexpr uint32_t kDecayHfLimit = 0x20;
constexpr uint32_t kScaleEchoTime = 0x40;
constexpr uint32_t kScaleModulationTime = 0x80;
// A size is checked with the same slack as other values, then clamped into this range.
constexpr float kMinSize = 1.0f;
constexpr float kMaxSize = 100.0f;

// Expands to the OpenAL EFX min and max constants for one reverb parameter, as the min and max
// arguments of the helpers.
#define RANGE(name) AL_EAXREVERB_MIN_##name, AL_EAXREVERB_MAX_##name

// The position in each table is the property id. Here id 0 is the whole record; the record (ids
// 1..4) is four 4-byte fields, 16 bytes.
const Property kEax1[] = {
    of(Kind::All),      of(Kind::Environment),
    of(Kind::Volume1),  value(&Reverb::flDecayTime, RANGE(DECAY_TIME)),
    of(Kind::Damping1),
};

// Ids 0 and 1 are not record fields. The record is ids 2..15, fourteen 4-byte fields, 56 bytes.
const Property kEax2[] = {
    nothing(),
    of(Kind::All),
    level(&Reverb::flGain, RANGE(GAIN)),
    level(&Reverb::flGainHF, RANGE(GAINHF)),
    value(&Reverb::flRoomRolloffFactor, RANGE(ROOM_ROLLOFF_FACTOR)),
    value(&Reverb::flDecayTime, RANGE(DECAY_TIME)),
    value(&Reverb::flDecayHFRatio, RANGE(DECAY_HFRATIO)),
    level(&Reverb::flReflectionsGain, RANGE(REFLECTIONS_GAIN)),
    value(&Reverb::flReflectionsDelay, RANGE(REFLECTIONS_DELAY)),
    level(&Reverb::flLateReverbGain, RANGE(LATE_REVERB_GAIN)),
    value(&Reverb::flLateReverbDelay, RANGE(LATE_REVERB_DELAY)),
    of(Kind::Environment),
    of(Kind::Size),
    value(&Reverb::flDiffusion, RANGE(DIFFUSION)),
    levelFloat(&Reverb::flAirAbsorptionGainHF, RANGE(AIR_ABSORPTION_GAINHF)),
    of(Kind::Flags),
};

// Record ids 2..25 are 22 four-byte fields plus the two 12-byte pans: 88 + 24 = 112 bytes.
const Property kEax3[] = {
    nothing(),
    of(Kind::All),
    of(Kind::Environment),
    of(Kind::Size),
    value(&Reverb::flDiffusion, RANGE(DIFFUSION)),
    level(&Reverb::flGain, RANGE(GAIN)),
    level(&Reverb::flGainHF, RANGE(GAINHF)),
    level(&Reverb::flGainLF, RANGE(GAINLF)),
    value(&Reverb::flDecayTime, RANGE(DECAY_TIME)),
    value(&Reverb::flDecayHFRatio, RANGE(DECAY_HFRATIO)),
    value(&Reverb::flDecayLFRatio, RANGE(DECAY_LFRATIO)),
    level(&Reverb::flReflectionsGain, RANGE(REFLECTIONS_GAIN)),
    value(&Reverb::flReflectionsDelay, RANGE(REFLECTIONS_DELAY)),
    pan(&Reverb::flReflectionsPan),
    level(&Reverb::flLateReverbGain, RANGE(LATE_REVERB_GAIN)),
    value(&Reverb::flLateReverbDelay, RANGE(LATE_REVERB_DELAY)),
    pan(&Reverb::flLateReverbPan),
    value(&Reverb::flEchoTime, RANGE(ECHO_TIME)),
    value(&Reverb::flEchoDepth, RANGE(ECHO_DEPTH)),
    value(&Reverb::flModulationTime, RANGE(MODULATION_TIME)),
    value(&Reverb::flModulationDepth, RANGE(MODULATION_DEPTH)),
    levelFloat(&Reverb::flAirAbsorptionGainHF, RANGE(AIR_ABSORPTION_GAINHF)),
    value(&Reverb::flHFReference, RANGE(HFREFERENCE)),
    value(&Reverb::flLFReference, RANGE(LFREFERENCE)),
    value(&Reverb::flRoomRolloffFactor, RANGE(ROOM_ROLLOFF_FACTOR)),
    of(Kind::Flags),
};

#undef RANGE

// The ids of each set's whole record, in the record's field order.
const uint32_t kEax1Record[] = {1, 2, 3, 4};
const uint32_t kEax2Record[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint32_t kEax3Record[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// properties is indexed by id; record lists which ids, in order, make up the whole-record layout.
struct PropertyTable {
    std::span<const Property> properties;
    std::span<const uint32_t> record;
};

// The tables are built on first use. An unknown set gives null, which propertyFor and
// eaxPropertyKnown report as an unknown property.
const PropertyTable* tableFor(const Guid& set) {
    static const PropertyTable eax1{kEax1, kEax1Record};
    static const PropertyTable eax2{kEax2, kEax2Record};
    static const PropertyTable eax3{kEax3, kEax3Record};
    if (set == api::kEax1Reverb) return &eax1;
    if (set == api::kEax2Listener) return &eax2;
    if (set == api::kEax3Listener) return &eax3;
    return nullptr;
}

const Property* propertyFor(const Guid& set, uint32_t id) {
    const PropertyTable* table = tableFor(set);
    if (table == nullptr || id >= table->properties.size()) return nullptr;
    return &table->properties[id];
}

uint32_t bytesOf(const Property& p) {
    return p.kind == Kind::Pan ? 12 : 4;
}

// Copies byte by byte, so caller data needs no alignment.
template <typename T>
T read(const void* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// A converted value may pass the limit by a rounding step (10^(1000/2000) against 3.16).
bool inRange(float v, float min, float max) {
    // The slack is 0.1% of the bound's size, at least 0.001: for max 1 it is 0.001, for max 20 it
    // is 0.02. NaN and infinities never pass.
    const float slack = 1e-3f * std::max(1.0f, std::fabs(max));
    return std::isfinite(v) && v >= min - slack && v <= max + slack;
}

// A value just past a bound but within the slack is clamped onto it, so the field never leaves
// [min, max]. On rejection the target is left unchanged.
Result store(float& target, float v, float min, float max) {
    if (!inRange(v, min, max)) return kErrInvalidParam;
    target = std::clamp(v, min, max);
    return kOk;
}

// Scaled times are clamped, not rejected: doubling a decay time near its maximum yields the
// maximum.
void scaleTime(float& v, float factor, bool enabled, float min, float max) {
    if (enabled) v = std::clamp(v * factor, min, max);
}

Result applySize(EaxListenerState& s, float size, bool scale) {
    if (!inRange(size, kMinSize, kMaxSize)) return kErrInvalidParam;
    size = std::clamp(size, kMinSize, kMaxSize);
    if (scale) {
        // The factor is relative to the current size: going from 10 to 20 gives 2, so a 1.5 s
        // decay time becomes 3 s when its scale flag is set.
        const float f = size / s.environmentSize;
        Reverb& r = s.reverb;
        scaleTime(r.flDecayTime, f, s.flags & kScaleDecayTime, AL_EAXREVERB_MIN_DECAY_TIME,
                  AL_EAXREVERB_MAX_DECAY_TIME);
        scaleTime(r.flReflectionsDelay, f, s.flags & kScaleReflectionsDelay,
                  AL_EAXREVERB_MIN_REFLECTIONS_DELAY, AL_EAXREVERB_MAX_REFLECTIONS_DELAY);
        scaleTime(r.flLateReverbDelay, f, s.flags & kScaleReverbDelay,
                  AL_EAXREVERB_MIN_LATE_REVERB_DELAY, AL_EAXREVERB_MAX_LATE_REVERB_DELAY);
        scaleTime(r.flEchoTime, f, s.flags & kScaleEchoTime, AL_EAXREVERB_MIN_ECHO_TIME,
                  AL_EAXREVERB_MAX_ECHO_TIME);
        scaleTime(r.flModulationTime, f, s.flags & kScaleModulationTime,
                  AL_EAXREVERB_MIN_MODULATION_TIME, AL_EAXREVERB_MAX_MODULATION_TIME);
    }
    // Recorded even when nothing was scaled, so the next single size write scales from this size.
    s.environmentSize = size;
    return kOk;
}

Result applyEnvironment(EaxListenerState& s, uint32_t number) {
    const Reverb* preset = classicEnvironment(number);
    if (preset == nullptr) return kErrInvalidParam;
    // The preset replaces the entire reverb record and resets the size to a fresh state's. Of the
    // flags, only the decay limit bit is changed to match the preset.
    s.reverb = *preset;
    s.environment = number;
    s.environmentSize = EaxListenerState{}.environmentSize;
    s.flags = preset->iDecayHFLimit ? (s.flags | kDecayHfLimit) : (s.flags & ~kDecayHfLimit);
    return kOk;
}

// One field. Inside a whole record a size only records itself: the record sets the times too.
Result applyOne(EaxListenerState& s, const Property& p, const uint8_t* data, bool inRecord) {
    Reverb& r = s.reverb;
    switch (p.kind) {
        case Kind::Nothing:
        case Kind::All:  // handled by the caller
            return kOk;
        case Kind::Environment:
            return applyEnvironment(s, read<uint32_t>(data));
        case Kind::Size:
            return applySize(s, read<float>(data), !inRecord);
        case Kind::LevelMb:
            // The integer millibels become a gain before the range check.
            return store(r.*p.field, gainOfMillibels(static_cast<float>(read<int32_t>(data))),
                         p.min, p.max);
        case Kind::LevelMbFloat:
            return store(r.*p.field, gainOfMillibels(read<float>(data)), p.min, p.max);
        case Kind::Value:
            return store(r.*p.field, read<float>(data), p.min, p.max);
        case Kind::Pan: {
            float v[3];
            std::memcpy(v, data, sizeof v);
            // A pan is checked only for finite values, not for length or range.
            if (!allFinite(v[0], v[1], v[2])) return kErrInvalidParam;
            std::memcpy(r.*p.pan, v, sizeof v);
            return kOk;
        }
        case Kind::Flags:
            // The whole flag word is kept for later size writes; only the decay limit bit reaches
            // the reverb now.
            s.flags = read<uint32_t>(data);
            r.iDecayHFLimit = (s.flags & kDecayHfLimit) ? AL_TRUE : AL_FALSE;
            return kOk;
        case Kind::Volume1:
            return store(r.flGain, read<float>(data), AL_EAXREVERB_MIN_GAIN, AL_EAXREVERB_MAX_GAIN);
        // Damping is accepted over 0..2, then clamped into OpenAL's narrower-or-equal
        // high-frequency ratio range.
        case Kind::Damping1: {
            const float damping = read<float>(data);
            if (!inRange(damping, 0.0f, 2.0f)) return kErrInvalidParam;
            r.flDecayHFRatio =
                std::clamp(damping, AL_EAXREVERB_MIN_DECAY_HFRATIO, AL_EAXREVERB_MAX_DECAY_HFRATIO);
            return kOk;
        }
    }
    // Reached only for a Kind value outside the enum.
    return kErrUnsupported;
}

// The environment comes first wherever it stands in the record: it replaces every field,
// and the record's own fields then refine it.
Result applyRecord(EaxListenerState& s, const PropertyTable& table, const uint8_t* data,
                   uint32_t dataBytes) {
    // For EAX3 this sum is 112. Longer data is accepted and the extra bytes are ignored.
    uint32_t recordBytes = 0;
    for (const uint32_t id : table.record) recordBytes += bytesOf(table.properties[id]);
    if (dataBytes < recordBytes) return kErrInvalidParam;
    // Offsets follow record order, so each field finds its own bytes although pass order differs.
    std::vector<const uint8_t*> fieldData;
    uint32_t offset = 0;
    for (const uint32_t id : table.record) {
        fieldData.push_back(data + offset);
        offset += bytesOf(table.properties[id]);
    }
    // Pass 0 applies only the environment, pass 1 all else. A failing field returns at once with s
    // partly changed; the caller only ever passes a copy.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < table.record.size(); ++i) {
            const Property& p = table.properties[table.record[i]];
            if ((p.kind == Kind::Environment) != (pass == 0)) continue;
            // In a record a size does not rescale, since the record's own time fields are applied
            // as given.
            if (const Result r = applyOne(s, p, fieldData[i], true); r != kOk) return r;
        }
    }
    return kOk;
}

}  // namespace

bool eaxPropertyKnown(const Guid& set, uint32_t id) {
    return propertyFor(set, id) != nullptr;
}

Result applyEaxProperty(EaxListenerState& state, const Guid& set, uint32_t id, const void* data,
                        uint32_t dataBytes) {
    // An unknown set or an id past the table's end is unsupported rather than invalid.
    const Property* p = propertyFor(set, id);
    if (p == nullptr) return kErrUnsupported;
    // No-op ids succeed even with null or short data.
    if (p->kind == Kind::Nothing) return kOk;
    if (data == nullptr) return kErrInvalidParam;
    // Working on a copy keeps the caller's state whole when any field of a record fails.
    EaxListenerState next = state;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Cannot be null here: propertyFor already found this set's table.
    const PropertyTable& table = *tableFor(set);
    Result r = kOk;
    if (p->kind == Kind::All) {
        r = applyRecord(next, table, bytes, dataBytes);
    } else {
        // Data shorter than the field (4 bytes, or 12 for a pan) is rejected before reading.
        r = dataBytes < bytesOf(*p) ? kErrInvalidParam : applyOne(next, *p, bytes, false);
    }
    if (r == kOk) state = next;
    return r;
}

}  // namespace loadprobe::sound::openal
