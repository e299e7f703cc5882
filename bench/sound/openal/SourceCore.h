#pragma once

// One secondary buffer: an OpenAL source playing one OpenAL buffer, the staging block that
// Lock hands out, and how the source is placed (flat, panned or through HRTF). Every
// interface on the buffer (buffer, version 8, 3D, property set) shares it.

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/api/SoundApi.h"
#include "sound/openal/AlCommon.h"
#include "sound/openal/DeviceCore.h"

namespace loadprobe::sound::openal {

class SourceCore {
public:
    // Checks the description, reserves a source of the device and makes the OpenAL objects.
    static api::Result create(const std::shared_ptr<DeviceCore>& device,
                              const api::BufferDesc& desc, std::shared_ptr<SourceCore>& out);

    SourceCore(std::shared_ptr<DeviceCore> device, const api::BufferDesc& desc);
    ~SourceCore();
    SourceCore(const SourceCore&) = delete;
    SourceCore& operator=(const SourceCore&) = delete;

    bool is3D() const { return (flags_ & api::kCtrl3D) != 0; }
    const std::shared_ptr<DeviceCore>& device() const { return device_; }

    api::Result lock(uint32_t offset, uint32_t bytes, void*& region, uint32_t& regionBytes,
                     uint32_t flags);
    api::Result unlock(void* region, uint32_t regionBytes);
    api::Result status(uint32_t& status);
    api::Result play(uint32_t flags);
    api::Result stop();
    api::Result setVolume(int32_t hundredthsOfDb);
    api::Result setPosition(float x, float y, float z);
    api::Result setMinDistance(float distance);

private:
    api::Result makeObjects();
    void place();
    api::Result upload();

    std::shared_ptr<DeviceCore> device_;
    uint32_t flags_;
    api::WaveFormat format_;
    bool hrtf_;
    bool reserved_ = false;
    bool hrtfRegistered_ = false;
    ALuint source_ = 0;
    ALuint buffer_ = 0;
    std::vector<uint8_t> staging_;
    bool locked_ = false;
    uint32_t lockedOffset_ = 0;
    uint32_t lockedBytes_ = 0;
};

}  // namespace loadprobe::sound::openal
