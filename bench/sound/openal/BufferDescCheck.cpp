/*
 * Checks buffer descriptions before any buffer is made. A primary description must carry no byte
 * count and no format. A secondary one needs at most one location flag, a byte count in range and
 * a PCM format that checkPcmFormat accepts. A fault in the format's tag, channels or bits answers
 * kErrBadFormat; every other fault answers kErrInvalidParam.
 */
#include "sound/openal/BufferDescCheck.h"

#include <bit>

namespace loadprobe::sound::openal {

using api::kErrBadFormat;
using api::kErrInvalidParam;
using api::kOk;
using api::Result;

Result checkPcmFormat(const api::WaveFormat& f) {
    if (f.formatTag != api::kFormatPcm) return kErrBadFormat;
    if (f.channels != 1 && f.channels != 2) return kErrBadFormat;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return kErrBadFormat;
    if (f.samplesPerSec < kMinSecondaryRate || f.samplesPerSec > kMaxSecondaryRate) {
        return kErrInvalidParam;
    }
    // For 16-bit stereo, blockAlign must be 2 * 16 / 8 = 4; at 22050 Hz, avgBytesPerSec must then
    // be 88200.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return kErrInvalidParam;
    if (f.avgBytesPerSec != f.samplesPerSec * f.blockAlign) return kErrInvalidParam;
    return kOk;
}

Result checkPrimaryDesc(const api::BufferDesc& desc) {
    if (desc.size != kDescSize || desc.bufferBytes != 0 || desc.format != nullptr) {
        return kErrInvalidParam;
    }
    return kOk;
}

Result checkSecondaryDesc(const api::BufferDesc& desc) {
    if (desc.size != kDescSize || desc.format == nullptr) return kErrInvalidParam;
    const uint32_t location = desc.flags & (api::kLocHardware | api::kLocSoftware | api::kLocDefer);
    // The three location bits are counted: kLocHardware with kLocSoftware gives 2 and is refused,
    // while none set is allowed.
    if (std::popcount(location) > 1) return kErrInvalidParam;
    if (desc.bufferBytes < kMinBufferBytes || desc.bufferBytes > kMaxBufferBytes) {
        return kErrInvalidParam;
    }
    const bool is3D = (desc.flags & api::kCtrl3D) != 0;
    if (!is3D && !(desc.algorithm3D == api::kNullGuid)) return kErrInvalidParam;
    if (const Result r = checkPcmFormat(*desc.format); r != kOk) return r;
    // Positioned sound is a point: one channel.
    if (is3D && desc.format->channels != 1) return kErrInvalidParam;
    if (desc.bufferBytes < desc.format->blockAlign) return kErrInvalidParam;
    return kOk;
}

}  // namespace loadprobe::sound::openal
