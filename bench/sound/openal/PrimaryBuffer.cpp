/*
 * Implements the primary buffer's calls. SetFormat and SetVolume pass their changes to the shared
 * DeviceCore under the AlLock of its context. The block, playback and status calls give fixed
 * answers, because the device itself does the mixing. QueryListener gives a Listener on the same
 * device, but only to a buffer made with 3D control.
 */
#include "sound/openal/PrimaryBuffer.h"

#include "sound/openal/AlConvert.h"
#include "sound/openal/BufferDescCheck.h"
#include "sound/openal/Listener.h"

namespace loadprobe::sound::openal {

using api::Result;

Result PrimaryBuffer::SetFormat(const api::WaveFormat& format) {
    // The format is checked before the lock is taken, so a rejected format never reaches the
    // device; only rate, channels and bits per sample are passed on.
    if (const Result r = checkPcmFormat(format); r != api::kOk) return r;
    AlLock lock(device_->context());
    return device_->setOutputFormat({format.samplesPerSec, format.channels, format.bitsPerSample});
}

Result PrimaryBuffer::SetVolume(int32_t hundredthsOfDb) {
    if (!(flags_ & api::kCtrlVolume)) return api::kErrControlUnavail;
    // Control availability is checked before the value, so a buffer made without volume control
    // reports that even for an out-of-range level.
    if (!validVolume(hundredthsOfDb)) return api::kErrInvalidParam;
    AlLock lock(device_->context());
    device_->setMasterGain(gainOfMillibels(static_cast<float>(hundredthsOfDb)));
    return api::kOk;
}

// The mix goes straight to the device; there is no output block to write into.
Result PrimaryBuffer::Lock(uint32_t, uint32_t, void*&, uint32_t&, uint32_t) {
    return api::kErrInvalidCall;
}

Result PrimaryBuffer::Unlock(void*, uint32_t) {
    return api::kErrInvalidCall;
}

// The device mixes all the time it is open.
Result PrimaryBuffer::GetStatus(uint32_t& status) {
    status = api::kStatusPlaying | api::kStatusLooping;
    return api::kOk;
}

Result PrimaryBuffer::Play(uint32_t reserved, uint32_t, uint32_t) {
    // Priority and flags are ignored and nothing is started; a nonzero reserved argument is the
    // only refusal.
    return reserved == 0 ? api::kOk : api::kErrInvalidParam;
}

Result PrimaryBuffer::Stop() {
    return api::kOk;
}

Result PrimaryBuffer::QueryBuffer8(std::unique_ptr<api::SoundBuffer>&) {
    return api::kErrNoInterface;
}

Result PrimaryBuffer::QueryBuffer3D(std::unique_ptr<api::Buffer3D>&) {
    return api::kErrNoInterface;
}

Result PrimaryBuffer::QueryListener(std::unique_ptr<api::Listener3D>& out) {
    if (!(flags_ & api::kCtrl3D)) return api::kErrNoInterface;
    out = std::make_unique<Listener>(device_);
    return api::kOk;
}

Result PrimaryBuffer::QueryPropertySet(std::unique_ptr<api::PropertySet>&) {
    return api::kErrNoInterface;
}

}  // namespace loadprobe::sound::openal
