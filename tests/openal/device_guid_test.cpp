/*
 * Checks that the GUID derived from a playback device name is the same for one name and differs
 * between names, even the empty name and two that differ only by a trailing space. No name's GUID
 * may equal the null GUID or the software renderer's.
 */
#include <gtest/gtest.h>

#include "sound/api/SoundApi.h"
#include "sound/openal/DeviceGuid.h"

namespace loadprobe::sound::openal {
namespace {

TEST(DeviceGuid, SameNameSameGuidOtherNameOtherGuid) {
    const char* names[] = {"", "ALSA Default", "ALSA Default ", "Built-in Audio Analog Stereo"};
    for (const char* a : names) {
        EXPECT_EQ(guidForPlaybackDevice(a), guidForPlaybackDevice(a)) << a;
        EXPECT_FALSE(guidForPlaybackDevice(a) == api::kNullGuid) << a;
        EXPECT_FALSE(guidForPlaybackDevice(a) == softwareRendererGuid()) << a;
        for (const char* b : names) {
            if (a != b) {
                EXPECT_FALSE(guidForPlaybackDevice(a) == guidForPlaybackDevice(b)) << a << b;
            }
        }
    }
    EXPECT_FALSE(softwareRendererGuid() == api::kNullGuid);
}

}  // namespace
}  // namespace loadprobe::sound::openal
