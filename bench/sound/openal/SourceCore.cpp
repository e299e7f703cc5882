/*
 * Drives one OpenAL source and one OpenAL buffer for a secondary buffer. create checks the
 * description, reserves a source slot on the device and builds both objects under the device
 * context's lock. lock gives writers a pointer into staging_, and unlock copies the whole staging
 * block into the OpenAL buffer through upload. The destructor undoes only what the nonzero handles
 * and the reserved_ and hrtfRegistered_ flags show was done, so a core from a failed create
 * releases exactly what it took.
 */
#include "sound/openal/SourceCore.h"

#include <cmath>

#include "sound/openal/AlConvert.h"
#include "sound/openal/AlError.h"
#include "sound/openal/BufferDescCheck.h"

namespace loadprobe::sound::openal {

using api::kErrGeneric;
using api::kErrInvalidCall;
using api::kErrInvalidParam;
using api::kErrOutOfMemory;
using api::kOk;
using api::Result;

namespace {

// When this bit is set in Lock's flags, the offset and size passed in are replaced by the whole
// staging block.
constexpr uint32_t kLockEntireBuffer = 2;

ALenum alFormatOf(const api::WaveFormat& f) {
    // One channel is mono and any other count is stereo; 8 bits is 8-bit and any other depth is
    // 16-bit. For example, 2 channels at 16 bits gives AL_FORMAT_STEREO16.
    if (f.channels == 1) return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// OpenAL's own code stays in the failure; the layer hears only whether memory ran out.
Result resultOf(const std::optional<AlFailure>& failure) {
    if (!failure) return kOk;
    return failure->code == AL_OUT_OF_MEMORY ? kErrOutOfMemory : kErrGeneric;
}

ALint sourceState(ALuint source) {
    // A failed query leaves AL_INITIAL, which callers treat as not playing.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

Result SourceCore::create(const std::shared_ptr<DeviceCore>& device, const api::BufferDesc& desc,
                          std::shared_ptr<SourceCore>& out) {
    if (const Result r = checkSecondaryDesc(desc); r != kOk) return r;
    auto core = std::make_shared<SourceCore>(device, desc);
    Result result = kOk;
    {
        AlLock lock(device->context());
        // core was declared before lock, so the lock is released before core is destroyed here.
        // The destructor takes the same lock, and with reserved_ still false it returns no slot.
        if (!device->reserveSource()) return api::kErrAllocated;
        // This is set right after the reservation so that any later failure still gives the slot
        // back.
        core->reserved_ = true;
        result = core->makeObjects();
    }
    if (result != kOk) return result;  // the half-made core is freed outside the lock
    out = std::move(core);
    return kOk;
}

SourceCore::SourceCore(std::shared_ptr<DeviceCore> device, const api::BufferDesc& desc)
    : device_(std::move(device)),
      flags_(desc.flags),
      format_(*desc.format),
      hrtf_(is3D() && (desc.flags & api::kLocSoftware) &&
            desc.algorithm3D == api::kAlgorithmFullHrtf),
      staging_(desc.bufferBytes, format_.bitsPerSample == 8 ? 0x80 : 0x00) {}

SourceCore::~SourceCore() {
    AlLock lock(device_->context());
    if (source_ != 0) {
        alSourceStop(source_);
        // OpenAL will not delete a buffer that is still attached to a source, so the source is
        // stopped and detached first.
        alSourcei(source_, AL_BUFFER, 0);
        if (is3D()) device_->remove3DSource(source_);
        alDeleteSources(1, &source_);
    }
    if (buffer_ != 0) alDeleteBuffers(1, &buffer_);
    if (hrtfRegistered_) device_->removeHrtfUser();
    if (reserved_) device_->returnSource();
}

Result SourceCore::makeObjects() {
    // Clears any earlier error so that takeAlError reports only what alGenSources raised.
    alGetError();
    alGenSources(1, &source_);
    if (takeAlError("alGenSources")) {
        // Zeroing the handle keeps the destructor from deleting an object that was never made.
        source_ = 0;
        return kErrOutOfMemory;
    }
    alGenBuffers(1, &buffer_);
    if (takeAlError("alGenBuffers")) {
        buffer_ = 0;
        return kErrOutOfMemory;
    }
    // A new source is in AL_INITIAL, so upload only attaches the silent staging block and restarts
    // nothing.
    if (const Result r = upload(); r != kOk) return r;
    place();
    return kOk;
}

// Flat buffers sit on the listener, unpanned; 3D buffers are positioned and feed the reverb.
void SourceCore::place() {
    if (is3D()) {
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
        if (device_->hasSpatializeControl()) alSourcei(source_, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        device_->add3DSource(source_);
    } else {
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
        if (device_->hasSpatializeControl()) {
            alSourcei(source_, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
        }
    }
    if (hrtf_) {
        device_->addHrtfUser();
        hrtfRegistered_ = true;
    }
}

// OpenAL keeps a buffer's data fixed while a source holds it, so the source lets go of it
// for the upload and takes it back where it was.
Result SourceCore::upload() {
    const ALint state = sourceState(source_);
    ALint offset = 0;
    // The offset is read before the stop because stopping rewinds the source.
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alGetError();
    // The size is rounded down to whole frames. For example, 1001 bytes with blockAlign 4 uploads
    // 1000.
    const uint32_t bytes =
        static_cast<uint32_t>(staging_.size()) / format_.blockAlign * format_.blockAlign;
    alBufferData(buffer_, alFormatOf(format_), staging_.data(), static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(format_.samplesPerSec));
    const Result result = resultOf(takeAlError("alBufferData"));
    // The buffer is reattached even when alBufferData failed, so the source still holds it.
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alSourcei(source_, AL_SAMPLE_OFFSET, offset);
        alSourcePlay(source_);
        // OpenAL cannot set a paused state directly, so the source plays from the saved offset and
        // is paused at once.
        if (state == AL_PAUSED) alSourcePause(source_);
    }
    return result;
}

Result SourceCore::lock(uint32_t offset, uint32_t bytes, void*& region, uint32_t& regionBytes,
                        uint32_t flags) {
    AlLock lock(device_->context());
    const auto size = static_cast<uint32_t>(staging_.size());
    if (flags & kLockEntireBuffer) {
        offset = 0;
        bytes = size;
    }
    if (locked_) return kErrInvalidCall;
    // Comparing against size - offset avoids overflowing offset + bytes. For example, with size
    // 1000, offset 900 and bytes 200, 200 > 100 is rejected.
    if (bytes == 0 || offset >= size || bytes > size - offset) return kErrInvalidParam;
    locked_ = true;
    lockedOffset_ = offset;
    lockedBytes_ = bytes;
    region = staging_.data() + offset;
    regionBytes = bytes;
    return kOk;
}

Result SourceCore::unlock(void* region, uint32_t regionBytes) {
    AlLock lock(device_->context());
    if (!locked_) return kErrInvalidCall;
    // The pointer must equal the one lock returned. A smaller regionBytes is accepted, but upload
    // still sends the whole block.
    if (region != staging_.data() + lockedOffset_ || regionBytes > lockedBytes_) {
        return kErrInvalidParam;
    }
    locked_ = false;
    return upload();
}

Result SourceCore::status(uint32_t& status) {
    AlLock lock(device_->context());
    status = 0;
    // A paused or stopped source reports status 0.
    if (sourceState(source_) != AL_PLAYING) return kOk;
    ALint looping = AL_FALSE;
    alGetSourcei(source_, AL_LOOPING, &looping);
    status = api::kStatusPlaying | (looping ? api::kStatusLooping : 0);
    return kOk;
}

// A playing buffer only takes the new looping mode; it does not start over.
Result SourceCore::play(uint32_t flags) {
    AlLock lock(device_->context());
    alGetError();
    // Looping is set on every call, including on a source that is already playing.
    alSourcei(source_, AL_LOOPING, (flags & api::kPlayLooping) ? AL_TRUE : AL_FALSE);
    // A source paused by stop resumes from its offset; one that ended on its own (AL_STOPPED)
    // starts from the beginning.
    if (sourceState(source_) != AL_PLAYING) alSourcePlay(source_);
    return resultOf(takeAlError("alSourcePlay"));
}

// Stopping keeps the play position, so the next Play goes on from there.
Result SourceCore::stop() {
    AlLock lock(device_->context());
    if (sourceState(source_) == AL_PLAYING) alSourcePause(source_);
    return kOk;
}

Result SourceCore::setVolume(int32_t hundredthsOfDb) {
    // The control check comes first, so a buffer without volume control reports the control as
    // unavailable even for an invalid value.
    if (!(flags_ & api::kCtrlVolume)) return api::kErrControlUnavail;
    if (!validVolume(hundredthsOfDb)) return kErrInvalidParam;
    AlLock lock(device_->context());
    alSourcef(source_, AL_GAIN, gainOfMillibels(static_cast<float>(hundredthsOfDb)));
    return kOk;
}

Result SourceCore::setPosition(float x, float y, float z) {
    if (!allFinite(x, y, z)) return kErrInvalidParam;
    const AlVector at = toAlVector(x, y, z);
    AlLock lock(device_->context());
    alSource3f(source_, AL_POSITION, at.x, at.y, at.z);
    return kOk;
}

Result SourceCore::setMinDistance(float distance) {
    // NaN and infinities fail isfinite; zero and negative distances are also rejected.
    if (!std::isfinite(distance) || distance <= 0.0f) return kErrInvalidParam;
    AlLock lock(device_->context());
    alSourcef(source_, AL_REFERENCE_DISTANCE, distance);
    return kOk;
}

}  // namespace loadprobe::sound::openal
