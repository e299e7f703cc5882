#pragma once

// The EAX property sets of a device, reached through any of its 3D buffers. They all act on
// the device's one reverb.

#include <memory>

#include "sound/api/SoundApi.h"
#include "sound/openal/DeviceCore.h"

namespace loadprobe::sound::openal {

class EaxPropertySet final : public api::PropertySet {
public:
    explicit EaxPropertySet(std::shared_ptr<DeviceCore> device) : device_(std::move(device)) {}

    api::Result QuerySupport(const Guid& set, uint32_t id, uint32_t& support) override;
    api::Result Set(const Guid& set, uint32_t id, const void* instance, uint32_t instanceBytes,
                    const void* data, uint32_t dataBytes) override;

private:
    std::shared_ptr<DeviceCore> device_;
};

}  // namespace loadprobe::sound::openal
