#pragma once

// The one reverb of a device: an EAX reverb effect in an auxiliary effect slot, made on first
// use so that sources of devices that never ask for reverb pay nothing for it. Every call is
// made under the AlLock of the device's context.

#include <AL/efx-presets.h>

#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

class ReverbSlot {
public:
    // Whether the context can make an EAX reverb at all.
    static bool supported(ALCdevice* device);

    ReverbSlot() = default;
    ~ReverbSlot();
    ReverbSlot(const ReverbSlot&) = delete;
    ReverbSlot& operator=(const ReverbSlot&) = delete;

    // Makes the slot if needed and loads the properties; false when OpenAL refused.
    bool load(const EFXEAXREVERBPROPERTIES& reverb);
    bool active() const { return slot_ != 0; }
    // Sends the source's output (send 0) to the slot.
    void feed(ALuint source) const;
    // Frees the slot and the effect; every fed source must be gone or cut off before.
    void release();

private:
    bool create();

    ALuint effect_ = 0;
    ALuint slot_ = 0;
};

}  // namespace loadprobe::sound::openal
