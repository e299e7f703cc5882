/*
 * Checks each 3D call's apply argument and passes the value on to the shared SourceCore. The
 * property set it returns is built from the core's device, not from the source.
 */
#include "sound/openal/Source3D.h"

#include "sound/openal/AlConvert.h"
#include "sound/openal/EaxPropertySet.h"

namespace loadprobe::sound::openal {

api::Result Source3D::SetMinDistance(float distance, uint32_t apply) {
    // A rejected apply value fails before the core is touched, so the source is left unchanged.
    if (!validApply(apply)) return api::kErrInvalidParam;
    return core_->setMinDistance(distance);
}

api::Result Source3D::SetPosition(float x, float y, float z, uint32_t apply) {
    if (!validApply(apply)) return api::kErrInvalidParam;
    return core_->setPosition(x, y, z);
}

api::Result Source3D::QueryPropertySet(std::unique_ptr<api::PropertySet>& out) {
    // Each call builds a new EaxPropertySet.
    out = std::make_unique<EaxPropertySet>(core_->device());
    return api::kOk;
}

}  // namespace loadprobe::sound::openal
