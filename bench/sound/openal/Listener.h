#pragma once

// The 3D listener of a device: OpenAL's listener of the device's context.

#include <memory>

#include "sound/api/SoundApi.h"
#include "sound/openal/DeviceCore.h"

namespace loadprobe::sound::openal {

class Listener final : public api::Listener3D {
public:
    explicit Listener(std::shared_ptr<DeviceCore> device) : device_(std::move(device)) {}

    api::Result SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                               float topZ, uint32_t apply) override;
    api::Result SetPosition(float x, float y, float z, uint32_t apply) override;

private:
    std::shared_ptr<DeviceCore> device_;
};

}  // namespace loadprobe::sound::openal
