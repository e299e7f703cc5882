#pragma once

// The OpenAL headers, with the extension prototypes: we always link OpenAL Soft, which exports
// them. Included only by the backend's own files.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <mutex>

namespace loadprobe::sound::openal {

// OpenAL's current context is one per process, so every call that works on a context takes
// this one lock and makes its context current while it holds it. The same lock guards the
// backend's own device and source state.
class AlLock {
public:
    // Null context: only the lock (for calls on a device alone).
    explicit AlLock(ALCcontext* context);
    AlLock(const AlLock&) = delete;
    AlLock& operator=(const AlLock&) = delete;

    // Makes another context current while the lock is held (null: none).
    static void use(ALCcontext* context);

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace loadprobe::sound::openal
