/*
 * Every AlLock shares one function-local mutex, made on first use; taking it makes the given
 * context current only when another is.
 */
#include "sound/openal/AlCommon.h"

namespace loadprobe::sound::openal {

namespace {

std::mutex& alMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

AlLock::AlLock(ALCcontext* context) : lock_(alMutex()) {
    if (context != nullptr) use(context);
}

void AlLock::use(ALCcontext* context) {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

}  // namespace loadprobe::sound::openal
