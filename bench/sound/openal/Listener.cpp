#include "sound/openal/Listener.h"

#include <cmath>

#include "sound/openal/Source3D.h"

namespace loadprobe::sound::openal {

namespace {

bool usableVector(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) &&
           (x != 0.0f || y != 0.0f || z != 0.0f);
}

}  // namespace

// Left-handed to right-handed: every z changes sign.
api::Result Listener::SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                     float topY, float topZ, uint32_t apply) {
    if (!validApply(apply) || !usableVector(frontX, frontY, frontZ) ||
        !usableVector(topX, topY, topZ))
        return api::kErrInvalidParam;
    const ALfloat orientation[6] = {frontX, frontY, -frontZ, topX, topY, -topZ};
    AlLock lock(device_->context());
    alListenerfv(AL_ORIENTATION, orientation);
    return api::kOk;
}

api::Result Listener::SetPosition(float x, float y, float z, uint32_t apply) {
    if (!validApply(apply) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return api::kErrInvalidParam;
    AlLock lock(device_->context());
    alListener3f(AL_POSITION, x, y, -z);
    return api::kOk;
}

}  // namespace loadprobe::sound::openal
