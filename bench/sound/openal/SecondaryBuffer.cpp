/*
 * Adapts a buffer core to the SoundBuffer interface. Volume, lock, unlock, status, play and stop
 * are passed straight to the core. The Query calls give further views built from the same core: a
 * new SecondaryBuffer, and for 3D cores a Source3D or an EaxPropertySet on the core's device.
 */
#include "sound/openal/SecondaryBuffer.h"

#include "sound/openal/EaxPropertySet.h"
#include "sound/openal/Source3D.h"

namespace loadprobe::sound::openal {

using api::Result;

// Only the primary buffer has a format of its own to change.
Result SecondaryBuffer::SetFormat(const api::WaveFormat&) {
    return api::kErrInvalidCall;
}

Result SecondaryBuffer::SetVolume(int32_t hundredthsOfDb) {
    return core_->setVolume(hundredthsOfDb);
}

Result SecondaryBuffer::Lock(uint32_t offset, uint32_t bytes, void*& region, uint32_t& regionBytes,
                             uint32_t flags) {
    return core_->lock(offset, bytes, region, regionBytes, flags);
}

Result SecondaryBuffer::Unlock(void* region, uint32_t regionBytes) {
    return core_->unlock(region, regionBytes);
}

Result SecondaryBuffer::GetStatus(uint32_t& status) {
    return core_->status(status);
}

Result SecondaryBuffer::Play(uint32_t reserved, uint32_t, uint32_t flags) {
    // A nonzero reserved argument is refused and priority is ignored; only the flags reach the
    // core.
    if (reserved != 0) return api::kErrInvalidParam;
    return core_->play(flags);
}

Result SecondaryBuffer::Stop() {
    return core_->stop();
}

Result SecondaryBuffer::QueryBuffer8(std::unique_ptr<api::SoundBuffer>& out) {
    // The new view is built from the same core_, so calls through either act on one buffer.
    out = std::make_unique<SecondaryBuffer>(core_);
    return api::kOk;
}

Result SecondaryBuffer::QueryBuffer3D(std::unique_ptr<api::Buffer3D>& out) {
    // A core that is not 3D gives neither the 3D interface nor the property set.
    if (!core_->is3D()) return api::kErrNoInterface;
    out = std::make_unique<Source3D>(core_);
    return api::kOk;
}

Result SecondaryBuffer::QueryListener(std::unique_ptr<api::Listener3D>&) {
    return api::kErrNoInterface;
}

Result SecondaryBuffer::QueryPropertySet(std::unique_ptr<api::PropertySet>& out) {
    if (!core_->is3D()) return api::kErrNoInterface;
    out = std::make_unique<EaxPropertySet>(core_->device());
    return api::kOk;
}

}  // namespace loadprobe::sound::openal
