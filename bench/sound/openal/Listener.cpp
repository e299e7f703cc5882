/*
 * Passes listener orientation and position to OpenAL's listener of the device's context. A bad
 * apply value or non-finite coordinates are refused first; vectors go through toAlVector and calls
 * run under the context lock.
 */
#include "sound/openal/Listener.h"

#include "sound/openal/AlConvert.h"

namespace loadprobe::sound::openal {

namespace {

// A direction must be finite and not all zero, since (0,0,0) gives no way to face or no way up.
bool usableVector(float x, float y, float z) {
    return allFinite(x, y, z) && (x != 0.0f || y != 0.0f || z != 0.0f);
}

}  // namespace

api::Result Listener::SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                     float topY, float topZ, uint32_t apply) {
    if (!validApply(apply) || !usableVector(frontX, frontY, frontZ) ||
        !usableVector(topX, topY, topZ)) {
        return api::kErrInvalidParam;
    }
    const AlVector front = toAlVector(frontX, frontY, frontZ);
    const AlVector top = toAlVector(topX, topY, topZ);
    // OpenAL takes the orientation as one array of six floats, the front vector then the up
    // vector.
    const ALfloat orientation[6] = {front.x, front.y, front.z, top.x, top.y, top.z};
    AlLock lock(device_->context());
    alListenerfv(AL_ORIENTATION, orientation);
    return api::kOk;
}

api::Result Listener::SetPosition(float x, float y, float z, uint32_t apply) {
    if (!validApply(apply) || !allFinite(x, y, z)) return api::kErrInvalidParam;
    const AlVector at = toAlVector(x, y, z);
    AlLock lock(device_->context());
    alListener3f(AL_POSITION, at.x, at.y, at.z);
    return api::kOk;
}

}  // namespace loadprobe::sound::openal
