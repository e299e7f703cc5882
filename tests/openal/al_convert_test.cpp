// The backend's conversions to OpenAL's units and the text of a failed OpenAL call.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/openal/AlConvert.h"
#include "sound/openal/AlError.h"

namespace loadprobe::sound::openal {
namespace {

// The expected gains follow 10^(mB/2000). So -2000 mB gives 10^-1 = 0.1, -6000 gives 10^-3 and
// -602 gives 10^-0.301 ≈ 0.5. The tolerance is one part in a thousand of each expected gain, so
// the 1e-5 case is held as tightly as full level.
TEST(AlConvert, MillibelsBecomeLinearGain) {
    struct Case {
        int32_t millibels;
        float gain;
    };
    const Case cases[] = {{-10000, 1e-5f}, {-6000, 1e-3f}, {-2000, 0.1f}, {-602, 0.5f}, {0, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(gainOfMillibels(static_cast<float>(c.millibels)), c.gain, c.gain * 1e-3f)
            << c.millibels;
    }
}

// The accepted range is -10000 to 0 inclusive, and each end is tested beside its nearest outside
// neighbour, so a bound off by one on either side fails here.
TEST(AlConvert, VolumesRunFromSilenceToFullLevel) {
    EXPECT_FALSE(validVolume(-10001));
    EXPECT_TRUE(validVolume(-10000));
    EXPECT_TRUE(validVolume(0));
    EXPECT_FALSE(validVolume(1));
}

// OpenAL's coordinates are right-handed: only z changes sign, in front becomes behind.
TEST(AlConvert, ZChangesSignAndNothingElse) {
    const AlVector ahead = toAlVector(1.5f, -2.0f, 3.0f);
    EXPECT_EQ(ahead.x, 1.5f);
    EXPECT_EQ(ahead.y, -2.0f);
    EXPECT_EQ(ahead.z, -3.0f);
    // A negative z comes out positive, so the conversion negates z rather than forcing one sign.
    EXPECT_EQ(toAlVector(0.0f, 0.0f, -0.5f).z, 0.5f);
}

TEST(AlConvert, EveryCoordinateMustBeFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Huge but finite values such as ±1e30 pass. NaN and either infinity are refused, each tried
    // in a different one of the three places.
    EXPECT_TRUE(allFinite(0.0f, -1e30f, 1e30f));
    EXPECT_FALSE(allFinite(nan, 0.0f, 0.0f));
    EXPECT_FALSE(allFinite(0.0f, inf, 0.0f));
    EXPECT_FALSE(allFinite(0.0f, 0.0f, -inf));
}

TEST(AlConvert, OnlyImmediateAndDeferredSettingsAreAccepted) {
    // Only 0 and 1 are accepted: 2, the next value past them, is refused, and so is the largest
    // 32-bit value.
    EXPECT_TRUE(validApply(0));
    EXPECT_TRUE(validApply(1));
    EXPECT_FALSE(validApply(2));
    EXPECT_FALSE(validApply(0xFFFFFFFF));
}

// AL and ALC use the same numbers for different errors: the name follows the interface.
TEST(AlError, NamesTheCallTheErrorAndItsNumber) {
    struct Case {
        AlFailure failure;
        const char* text;
    };
    // AL_INVALID_NAME and ALC_INVALID_DEVICE share 0xA001 yet get different names, so the
    // interface field chooses which names apply. A number with no name, 0x1234, is written as
    // unknown error. The number is printed as four hex digits, as 0x0000 shows, and ALC_NO_ERROR
    // is still reported as a failure.
    const Case cases[] = {
        {{"alGenSources", AlInterface::Al, AL_OUT_OF_MEMORY},
         "openal: alGenSources failed: AL_OUT_OF_MEMORY (0xA005)"},
        {{"alSourcef", AlInterface::Al, AL_INVALID_NAME},
         "openal: alSourcef failed: AL_INVALID_NAME (0xA001)"},
        {{"alcCreateContext", AlInterface::Alc, ALC_INVALID_DEVICE},
         "openal: alcCreateContext failed: ALC_INVALID_DEVICE (0xA001)"},
        {{"alcOpenDevice", AlInterface::Alc, ALC_INVALID_VALUE},
         "openal: alcOpenDevice failed: ALC_INVALID_VALUE (0xA004)"},
        {{"alcOpenDevice", AlInterface::Alc, ALC_NO_ERROR},
         "openal: alcOpenDevice failed: ALC_NO_ERROR (0x0000)"},
        {{"alBufferData", AlInterface::Al, 0x1234},
         "openal: alBufferData failed: unknown error (0x1234)"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.failure), c.text);
}

}  // namespace
}  // namespace loadprobe::sound::openal
