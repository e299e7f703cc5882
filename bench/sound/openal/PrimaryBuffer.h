/*
 * Declares the primary buffer, a SoundBuffer that holds its DeviceCore through a shared_ptr, so
 * the device object lives at least as long as the buffer.
 */
#pragma once

// The primary buffer: the device's output. Its format is the rate the device mixes at; with
// 3D control it gives the listener.

#include <memory>

#include "sound/api/SoundApi.h"
#include "sound/openal/DeviceCore.h"

namespace loadprobe::sound::openal {

class PrimaryBuffer final : public api::SoundBuffer {
public:
    // flags are the creation flags: kCtrlVolume decides whether SetVolume works and kCtrl3D
    // whether QueryListener does; nothing else reads them.
    PrimaryBuffer(std::shared_ptr<DeviceCore> device, uint32_t flags)
        : device_(std::move(device)), flags_(flags) {}

    api::Result SetFormat(const api::WaveFormat& format) override;
    api::Result SetVolume(int32_t hundredthsOfDb) override;
    api::Result Lock(uint32_t offset, uint32_t bytes, void*& region, uint32_t& regionBytes,
                     uint32_t flags) override;
    api::Result Unlock(void* region, uint32_t regionBytes) override;
    api::Result GetStatus(uint32_t& status) override;
    api::Result Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    api::Result Stop() override;
    api::Result QueryBuffer8(std::unique_ptr<api::SoundBuffer>& out) override;
    api::Result QueryBuffer3D(std::unique_ptr<api::Buffer3D>& out) override;
    api::Result QueryListener(std::unique_ptr<api::Listener3D>& out) override;
    api::Result QueryPropertySet(std::unique_ptr<api::PropertySet>& out) override;

private:
    std::shared_ptr<DeviceCore> device_;
    uint32_t flags_;
};

}  // namespace loadprobe::sound::openal
