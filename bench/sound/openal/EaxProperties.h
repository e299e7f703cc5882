#pragma once

// The EAX listener property sets, mapped onto one EAX reverb: the EAX 1 reverb set, the
// EAX 2 listener set (ids 0..15) and the EAX 3 listener set (ids 0..25). The EAX 4 sets
// address several effect slots and per-source sends that this backend does not model, so
// they are not offered.

#include <AL/efx-presets.h>

#include <cstdint>

#include "sound/api/SoundApi.h"
#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

// What the listener sets have been told so far, per device.
struct EaxListenerState {
    EFXEAXREVERBPROPERTIES reverb = EFX_REVERB_PRESET_GENERIC;
    uint32_t environment = 0;
    float environmentSize = 7.5f;  // the size every classic environment is taken to have
    uint32_t flags = 0x3F;         // the scaling flags and the decay limit, as after a preset
};

// Whether the backend can set (and read back) this property.
bool eaxPropertyKnown(const Guid& set, uint32_t id);

// Applies one property to the state; kErrUnsupported for an unknown set or id,
// kErrInvalidParam for missing data or a value out of range (the state is then unchanged).
api::Result applyEaxProperty(EaxListenerState& state, const Guid& set, uint32_t id,
                             const void* data, uint32_t dataBytes);

}  // namespace loadprobe::sound::openal
