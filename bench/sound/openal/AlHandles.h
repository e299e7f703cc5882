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
// A playback device and its context, in that order, from an owner that let go of both: on a
// worker, as both wait on the device's sound server (BoundedCall.h). Either may be null.
inline void closePlayback(ALCcontext* context, ALCdevice* device) {
    if (context != nullptr) DestroyContext{}(context);
    if (device != nullptr) CloseDevice{}(device);
}
using ContextHandle = std::unique_ptr<ALCcontext, DestroyContext>;

}  // namespace loadprobe::sound::openal
