#pragma once

// Owning handles for an OpenAL device and context. A context must go before its device; an
// owner that holds both declares the device first (members are released in reverse) or resets
// them in that order itself. Release them with the AlLock held.

#include <memory>

#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

struct CloseDevice {
    void operator()(ALCdevice* device) const { alcCloseDevice(device); }
};

// The context stops being current first, so that no later call under the lock can reach it.
struct DestroyContext {
    void operator()(ALCcontext* context) const {
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
};

using DeviceHandle = std::unique_ptr<ALCdevice, CloseDevice>;
using ContextHandle = std::unique_ptr<ALCcontext, DestroyContext>;

}  // namespace loadprobe::sound::openal
