/*
 * Declares the buffer-level interface of a secondary buffer over a SourceCore it owns jointly, so
 * the core stays alive while this object holds it. The Query methods hand out further interface
 * objects through unique_ptr out parameters, and the caller owns each one.
 */
#pragma once

// A secondary buffer's buffer interface (also its version-8 interface: the same kind).

#include <memory>

#include "sound/api/SoundApi.h"
#include "sound/openal/SourceCore.h"

namespace loadprobe::sound::openal {

class SecondaryBuffer final : public api::SoundBuffer {
public:
    // The shared pointer is taken by value and moved into the member, so a caller passing an
    // rvalue costs no extra reference-count step.
    explicit SecondaryBuffer(std::shared_ptr<SourceCore> core) : core_(std::move(core)) {}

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
    // Never reset after construction; every method relies on it being set.
    std::shared_ptr<SourceCore> core_;
};

}  // namespace loadprobe::sound::openal
