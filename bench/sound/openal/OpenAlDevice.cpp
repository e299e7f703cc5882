/*
 * Presents an OpenAL Soft device as the layer's SoundDevice. Each OpenAlDevice holds a shared
 * DeviceCore and reads capacity, output and timing from it, most calls under the core's context
 * lock. Buffer creation hands the core to a primary buffer, or to a new SourceCore behind a
 * secondary buffer; the free open functions turn a core open result into a device or kErrNoDriver.
 */
#include "sound/openal/OpenAlDevice.h"

#include "sound/openal/BufferDescCheck.h"
#include "sound/openal/DeviceCore.h"
#include "sound/openal/PrimaryBuffer.h"
#include "sound/openal/SecondaryBuffer.h"
#include "sound/openal/SourceCore.h"

namespace loadprobe::sound::openal {

using api::Result;

namespace {

// Mono and stereo, 8- and 16-bit formats for both primary and secondary buffers, plus a continuous
// rate range.
constexpr uint32_t kCapsFlags =
    api::kCapsPrimaryMono | api::kCapsPrimaryStereo | api::kCapsPrimary8Bit |
    api::kCapsPrimary16Bit | api::kCapsContinuousRate | api::kCapsSecondaryMono |
    api::kCapsSecondaryStereo | api::kCapsSecondary8Bit | api::kCapsSecondary16Bit;
// SetCooperativeLevel accepts any level from kLevelNormal to kLevelWritePrimary inclusive and
// checks nothing else.
constexpr uint32_t kLevelNormal = 1;
constexpr uint32_t kLevelWritePrimary = 4;

// Whatever OpenAL said, a device that does not open is one without a driver to the layer.
Result wrap(DeviceCore::Opened opened, std::unique_ptr<api::SoundDevice>& out) {
    // A null core is the only failure sign checked, so any OpenAL error detail is dropped here.
    if (!opened.core) return api::kErrNoDriver;
    out = std::make_unique<OpenAlDevice>(std::move(opened.core));
    return api::kOk;
}

}  // namespace

OpenAlDevice::OpenAlDevice(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}

OpenAlDevice::~OpenAlDevice() = default;

// Every source OpenAL mixes counts as a hardware voice: the device's own mixer plays it.
Result OpenAlDevice::GetCaps(DeviceCaps& caps) {
    // The caller must set dwSize to the struct's size; a mismatch is refused before caps is
    // touched.
    if (caps.dwSize != sizeof(DeviceCaps)) return api::kErrInvalidParam;
    AlLock lock(core_->context());
    const uint32_t max = core_->sourceLimit();
    // std::min keeps the subtraction from wrapping: with a limit of 32 sources and 40 in use, free
    // is 32 - 32 = 0 rather than a huge unsigned value.
    const uint32_t free = max - std::min(max, core_->sourcesInUse());
    caps = DeviceCaps{};
    caps.dwFlags = kCapsFlags;
    caps.dwMinSecondarySampleRate = kMinSecondaryRate;
    caps.dwMaxSecondarySampleRate = kMaxSecondaryRate;
    caps.dwPrimaryBuffers = 1;
    // All, static and streaming counts report the same source count, both for plain and for 3D
    // voices.
    caps.dwMaxHwMixingAllBuffers = caps.dwMaxHwMixingStaticBuffers =
        caps.dwMaxHwMixingStreamingBuffers = max;
    caps.dwFreeHwMixingAllBuffers = caps.dwFreeHwMixingStaticBuffers =
        caps.dwFreeHwMixingStreamingBuffers = free;
    caps.dwMaxHw3DAllBuffers = caps.dwMaxHw3DStaticBuffers = caps.dwMaxHw3DStreamingBuffers = max;
    caps.dwFreeHw3DAllBuffers = caps.dwFreeHw3DStaticBuffers = caps.dwFreeHw3DStreamingBuffers =
        free;
    return api::kOk;
}

// OpenAL shares the output among programs itself; every level is granted.
Result OpenAlDevice::SetCooperativeLevel(WindowHandle, uint32_t level) {
    return (level >= kLevelNormal && level <= kLevelWritePrimary) ? api::kOk
                                                                  : api::kErrInvalidParam;
}

Result OpenAlDevice::CreateSoundBuffer(const api::BufferDesc& desc,
                                       std::unique_ptr<api::SoundBuffer>& out) {
    // A primary buffer takes no source; its description is checked and only its flags are kept.
    if (desc.flags & api::kPrimaryBuffer) {
        if (const Result r = checkPrimaryDesc(desc); r != api::kOk) return r;
        out = std::make_unique<PrimaryBuffer>(core_, desc.flags);
        return api::kOk;
    }
    std::shared_ptr<SourceCore> source;
    // A secondary buffer owns a new SourceCore; a failure from create is returned unchanged and
    // out is left as it was.
    if (const Result r = SourceCore::create(core_, desc, source); r != api::kOk) return r;
    out = std::make_unique<SecondaryBuffer>(std::move(source));
    return api::kOk;
}

Result OpenAlDevice::GetOutputInfo(OutputInfo& info) {
    AlLock lock(core_->context());
    info = OutputInfo{};
    info.mixingRate = core_->mixingRate();
    info.periodFrames = core_->periodFrames();
    info.voices = core_->sourceLimit();
    // Only the software renderer is reported as paced by the program.
    info.pacedByProgram = core_->isSoftwareRenderer();
    return api::kOk;
}

Result OpenAlDevice::GetMixedTime(int64_t& nanoseconds) {
    AlLock lock(core_->context());
    // kErrUnsupported when the core cannot tell how much it has mixed.
    return core_->mixedTime(nanoseconds) ? api::kOk : api::kErrUnsupported;
}

Result OpenAlDevice::CheckConnection() {
    return core_->connection();
}

bool OpenAlDevice::isSoftwareRenderer() const {
    return core_->isSoftwareRenderer();
}

uint64_t OpenAlDevice::renderedFrames() const {
    return core_->renderedFrames();
}

uint32_t OpenAlDevice::outputPeak() const {
    return core_->outputPeak();
}

uint32_t OpenAlDevice::mixingRate() const {
    AlLock lock(core_->context());
    return core_->mixingRate();
}

bool OpenAlDevice::hrtfActive() const {
    AlLock lock(core_->context());
    return core_->hrtfActive();
}

uint64_t OpenAlDevice::renderFrames(uint64_t frames) {
    return core_->renderFrames(frames);
}

Result openPlaybackDevice(const std::string& name, std::unique_ptr<api::SoundDevice>& out) {
    return wrap(DeviceCore::openPlayback(name), out);
}

Result openSoftwareRenderer(std::unique_ptr<api::SoundDevice>& out, RendererOptions options) {
    return wrap(DeviceCore::openSoftwareRenderer(std::move(options)), out);
}

}  // namespace loadprobe::sound::openal
