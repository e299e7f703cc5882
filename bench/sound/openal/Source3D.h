/*
 * Declares the 3D interface of a secondary buffer. It owns its SourceCore jointly with the
 * buffer's other interface objects, so the source outlives any one of them. Position and minimum
 * distance go to the core, and QueryPropertySet returns a new object.
 */
#pragma once

// The 3D interface of a secondary buffer.

#include <memory>

#include "sound/api/SoundApi.h"
#include "sound/openal/SourceCore.h"

namespace loadprobe::sound::openal {

class Source3D final : public api::Buffer3D {
public:
    explicit Source3D(std::shared_ptr<SourceCore> core) : core_(std::move(core)) {}

    api::Result SetMinDistance(float distance, uint32_t apply) override;
    api::Result SetPosition(float x, float y, float z, uint32_t apply) override;
    api::Result QueryPropertySet(std::unique_ptr<api::PropertySet>& out) override;

private:
    std::shared_ptr<SourceCore> core_;
};

}  // namespace loadprobe::sound::openal
