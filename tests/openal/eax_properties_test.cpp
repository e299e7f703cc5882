// The EAX listener sets mapped onto one reverb record: what each property changes, and what
// is refused without changing anything.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/openal/EaxPresets.h"
#include "sound/openal/EaxProperties.h"

namespace loadprobe::sound::openal {
namespace {

namespace api = loadprobe::sound::api;

// Passes the value's address and its size, so the literal's type (uint32_t, int32_t or float)
// decides how the property's bytes are laid out.
template <typename T>
api::Result set(EaxListenerState& s, const Guid& group, uint32_t id, T value) {
    return applyEaxProperty(s, group, id, &value, sizeof value);
}

// Compares every byte of the two records, pan arrays included, rather than field by field.
bool sameReverb(const EFXEAXREVERBPROPERTIES& a, const EFXEAXREVERBPROPERTIES& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(EaxProperties, EnvironmentLoadsTheClassicPresetOfThatNumber) {
    for (const Guid& group : {api::kEax2Listener, api::kEax3Listener, api::kEax1Reverb}) {
        // Environment has id 11 in the EAX 2 listener set, 2 in the EAX 3 listener set and 1 in
        // the EAX 1 reverb set. All three must load the same preset and record its number.
        const uint32_t id = group == api::kEax2Listener ? 11 : group == api::kEax3Listener ? 2 : 1;
        EaxListenerState s;
        ASSERT_EQ(set(s, group, id, uint32_t{25}), api::kOk);
        EXPECT_TRUE(sameReverb(s.reverb, *classicEnvironment(25)));
        EXPECT_EQ(s.environment, 25u);
    }
    // Classic environment 0 is the generic preset, 10 the hangar and 25 the psychotic. Number 26
    // has no preset, so classicEnvironment returns null.
    const EFXEAXREVERBPROPERTIES psychotic = EFX_REVERB_PRESET_PSYCHOTIC;
    const EFXEAXREVERBPROPERTIES generic = EFX_REVERB_PRESET_GENERIC;
    const EFXEAXREVERBPROPERTIES hangar = EFX_REVERB_PRESET_HANGAR;
    EXPECT_TRUE(sameReverb(*classicEnvironment(25), psychotic));
    EXPECT_TRUE(sameReverb(*classicEnvironment(0), generic));
    EXPECT_TRUE(sameReverb(*classicEnvironment(10), hangar));
    EXPECT_EQ(classicEnvironment(26), nullptr);
}

TEST(EaxProperties, RefusalsLeaveTheStateAlone) {
    EaxListenerState s;
    // A known state set first lets every refused call be compared against it.
    ASSERT_EQ(set(s, api::kEax2Listener, 11, uint32_t{8}), api::kOk);
    const EaxListenerState before = s;
    const uint32_t value = 3;
    struct Case {
        const char* what;
        Guid group;
        uint32_t id;
        const void* data;
        uint32_t bytes;
        api::Result expected;
    };
    const int32_t loud = 1;
    const float nan = std::nanf("");
    const float tiny = 0.01f;
    // Each case fails its own check: 2 bytes for a 4-byte property, no data, room above 0 mB,
    // decay of NaN or below its 0.1 s minimum, and 4 bytes for id 1, which takes the whole record.
    // Bad values give kErrInvalidParam, while id 16 (past the last EAX 2 id, 15) and the EAX 4 set
    // give kErrUnsupported.
    const Case cases[] = {
        {"environment 26", api::kEax2Listener, 11, "\x1a\0\0\0", 4, api::kErrInvalidParam},
        {"short data", api::kEax2Listener, 11, &value, 2, api::kErrInvalidParam},
        {"no data", api::kEax2Listener, 11, nullptr, 4, api::kErrInvalidParam},
        {"room above 0 mB", api::kEax2Listener, 2, &loud, 4, api::kErrInvalidParam},
        {"decay NaN", api::kEax3Listener, 8, &nan, 4, api::kErrInvalidParam},
        {"decay below 0.1 s", api::kEax2Listener, 5, &tiny, 4, api::kErrInvalidParam},
        {"unknown id", api::kEax2Listener, 16, &value, 4, api::kErrUnsupported},
        {"EAX 4", api::kEax4Context, 1, &value, 4, api::kErrUnsupported},
        {"record too short", api::kEax2Listener, 1, &value, 4, api::kErrInvalidParam},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyEaxProperty(s, c.group, c.id, c.data, c.bytes), c.expected) << c.what;
        // After each refusal, both the reverb record and the environment number must match the
        // snapshot.
        EXPECT_TRUE(sameReverb(s.reverb, before.reverb)) << c.what;
        EXPECT_EQ(s.environment, before.environment) << c.what;
    }
}

TEST(EaxProperties, LevelsInHundredthsOfADecibelBecomeGains) {
    EaxListenerState s;
    // -2000 hundredths of a decibel is -20 dB, a gain of 10^(-2000/2000) = 0.1.
    ASSERT_EQ(set(s, api::kEax2Listener, 2, int32_t{-2000}), api::kOk);  // room
    EXPECT_NEAR(s.reverb.flGain, 0.1f, 1e-6f);
    // +1000 would give 10^0.5 ≈ 3.16, but the expected gain is the EFX maximum for reflections, so
    // the value is held at that limit.
    ASSERT_EQ(set(s, api::kEax3Listener, 11, int32_t{1000}), api::kOk);  // reflections
    EXPECT_NEAR(s.reverb.flReflectionsGain, AL_EAXREVERB_MAX_REFLECTIONS_GAIN, 1e-6f);
    // Air absorption arrives as a float in hundredths of a decibel: -5 gives 10^(-5/2000) ≈
    // 0.9943.
    ASSERT_EQ(set(s, api::kEax2Listener, 14, -5.0f), api::kOk);  // air absorption
    EXPECT_NEAR(s.reverb.flAirAbsorptionGainHF, std::pow(10.0f, -5.0f / 2000.0f), 1e-6f);
    ASSERT_EQ(set(s, api::kEax3Listener, 8, 3.5f), api::kOk);  // decay time as it is
    EXPECT_FLOAT_EQ(s.reverb.flDecayTime, 3.5f);
}

TEST(EaxProperties, SizeScalesTheTimesItsFlagsName) {
    EaxListenerState s;
    // Preset 0 is loaded first so that its decay and delay times are known to scale from.
    ASSERT_EQ(set(s, api::kEax2Listener, 11, uint32_t{0}), api::kOk);
    const float decay = s.reverb.flDecayTime;
    const float delay = s.reverb.flReflectionsDelay;
    // With the flags preset 0 leaves in place, doubling the size doubles both the decay time and
    // the reflections delay.
    ASSERT_EQ(set(s, api::kEax2Listener, 12, s.environmentSize * 2.0f), api::kOk);
    EXPECT_FLOAT_EQ(s.reverb.flDecayTime, 2.0f * decay);
    EXPECT_FLOAT_EQ(s.reverb.flReflectionsDelay, 2.0f * delay);

    // Flags 0 clear the scaling bits and the decay HF limit. Afterwards a new size is stored, but
    // the times stay as they are.
    ASSERT_EQ(set(s, api::kEax2Listener, 15, uint32_t{0}), api::kOk);  // no scaling, no limit
    EXPECT_EQ(s.reverb.iDecayHFLimit, AL_FALSE);
    const float unscaled = s.reverb.flDecayTime;
    ASSERT_EQ(set(s, api::kEax2Listener, 12, 3.0f), api::kOk);
    EXPECT_FLOAT_EQ(s.reverb.flDecayTime, unscaled);
    EXPECT_FLOAT_EQ(s.environmentSize, 3.0f);
}

// The whole EAX 2 record names its environment in the middle; its other fields still count.
TEST(EaxProperties, TheWholeRecordKeepsItsOwnFields) {
    // The EAX 2 listener record is 14 four-byte fields, 56 bytes, and put writes field n at byte
    // 4n.
    std::vector<uint8_t> record(56);
    const auto put = [&](size_t field, auto v) { std::memcpy(&record[4 * field], &v, 4); };
    put(0, int32_t{-1000});   // room
    put(1, int32_t{-100});    // room HF
    put(2, 0.5f);             // rolloff
    put(3, 4.0f);             // decay time
    put(4, 0.7f);             // decay HF ratio
    put(5, int32_t{-500});    // reflections
    put(6, 0.02f);            // reflections delay
    put(7, int32_t{200});     // reverb
    put(8, 0.03f);            // reverb delay
    put(9, uint32_t{12});     // environment
    put(10, 9.0f);            // size
    put(11, 0.6f);            // diffusion
    put(12, -5.0f);           // air absorption
    put(13, uint32_t{0x20});  // flags
    EaxListenerState s;
    ASSERT_EQ(applyEaxProperty(s, api::kEax2Listener, 1, record.data(), 56), api::kOk);
    EXPECT_EQ(s.environment, 12u);
    EXPECT_FLOAT_EQ(s.environmentSize, 9.0f);
    // Room -1000 gives 10^(-1000/2000) = 10^-0.5 ≈ 0.316.
    EXPECT_NEAR(s.reverb.flGain, std::pow(10.0f, -0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(s.reverb.flDecayTime, 4.0f) << "the size in the record does not rescale";
    EXPECT_FLOAT_EQ(s.reverb.flDiffusion, 0.6f);
    // The EAX 2 record has no density field, so density comes from preset 12, the environment the
    // record names.
    EXPECT_FLOAT_EQ(s.reverb.flDensity, classicEnvironment(12)->flDensity);
    // Flags 0x20 turn the decay HF limit on, while flags 0 in the EAX 3 case below leave it off.
    EXPECT_EQ(s.reverb.iDecayHFLimit, AL_TRUE);
}

// The EAX 3 record carries two 3-float pans; the fields after them must still line up.
TEST(EaxProperties, TheEax3RecordLinesUpAroundItsPans) {
    // put appends each value's bytes in order. The 28 four-byte values, both pans included, make
    // 112 bytes.
    std::vector<uint8_t> record;
    const auto put = [&](auto v) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
        record.insert(record.end(), bytes, bytes + sizeof v);
    };
    put(uint32_t{5});                                                     // environment
    put(7.5f);                                                            // size
    put(0.9f);                                                            // diffusion
    put(int32_t{-1200}), put(int32_t{-300}), put(int32_t{-50});           // room, HF, LF
    put(2.5f), put(0.8f), put(1.1f);                                      // decay and ratios
    put(int32_t{-400}), put(0.01f);                                       // reflections, delay
    put(0.1f), put(0.2f), put(0.3f);                                      // reflections pan
    put(int32_t{300}), put(0.02f);                                        // reverb, delay
    put(-0.1f), put(-0.2f), put(-0.3f);                                   // reverb pan
    put(0.2f), put(0.4f), put(1.5f), put(0.6f);                           // echo, modulation
    put(-3.0f), put(4000.0f), put(300.0f), put(0.25f), put(uint32_t{0});  // air .. flags
    ASSERT_EQ(record.size(), 112u);
    EaxListenerState s;
    ASSERT_EQ(applyEaxProperty(s, api::kEax3Listener, 1, record.data(), 112), api::kOk);
    EXPECT_EQ(s.environment, 5u);
    // The fields checked here sit after the first pan, inside the second pan and after it, so any
    // misalignment around the pans would show.
    EXPECT_FLOAT_EQ(s.reverb.flReflectionsPan[2], 0.3f);
    EXPECT_FLOAT_EQ(s.reverb.flLateReverbDelay, 0.02f);
    EXPECT_FLOAT_EQ(s.reverb.flLateReverbPan[0], -0.1f);
    EXPECT_FLOAT_EQ(s.reverb.flEchoTime, 0.2f);
    EXPECT_FLOAT_EQ(s.reverb.flModulationDepth, 0.6f);
    EXPECT_FLOAT_EQ(s.reverb.flLFReference, 300.0f);
    EXPECT_FLOAT_EQ(s.reverb.flRoomRolloffFactor, 0.25f);
    EXPECT_EQ(s.reverb.iDecayHFLimit, AL_FALSE);
    // Dropping the last 4 bytes, 108 of 112, gets the whole record refused.
    EXPECT_EQ(applyEaxProperty(s, api::kEax3Listener, 1, record.data(), 108),
              api::kErrInvalidParam);
}

TEST(EaxProperties, KnowsTheIdsOfEachSet) {
    // Known ids are 0–15 for the EAX 2 listener, 0–25 for the EAX 3 listener and 0–4 for the EAX 1
    // reverb, while the EAX 4 source set knows none. Going up to 31 checks that nothing past each
    // last id is accepted.
    for (uint32_t id = 0; id < 32; ++id) {
        EXPECT_EQ(eaxPropertyKnown(api::kEax2Listener, id), id <= 15) << id;
        EXPECT_EQ(eaxPropertyKnown(api::kEax3Listener, id), id <= 25) << id;
        EXPECT_EQ(eaxPropertyKnown(api::kEax1Reverb, id), id <= 4) << id;
        EXPECT_FALSE(eaxPropertyKnown(api::kEax4Source, id));
    }
}

}  // namespace
}  // namespace loadprobe::sound::openal
