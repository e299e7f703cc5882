#include "sound/TestDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/Format.h"
#include "signal/SynthPattern.h"
#include "sound/DirectSoundError.h"
#include "sound/Enumeration.h"
#include "sound/Random.h"
#include "sound/Texts.h"

namespace loadprobe::sound {

namespace {

// The log's mode word of each sound mode, by its number.
static_assert(std::size(text::kModeWords) == static_cast<size_t>(kSoundModeCount));

struct SourceKind {
    uint32_t flags;
    bool is3D;
    bool propertySet;
};

constexpr uint32_t kSourceFlags = api::kCtrlVolume | api::kGlobalFocus;
// By kind number: the four sound modes, then the transfer-rate test's hardware kind.
constexpr SourceKind kSourceKinds[] = {
    {kSourceFlags | api::kLocDefer, false, false},
    {kSourceFlags | api::kCtrl3D | api::kLocSoftware, true, false},
    {kSourceFlags | api::kCtrl3D | api::kLocDefer, true, false},
    {kSourceFlags | api::kCtrl3D | api::kLocDefer, true, true},
    {kSourceFlags | api::kCtrl3D | api::kLocHardware, true, false},
};

static_assert(std::size(kSourceKinds) == static_cast<size_t>(kKindTransferHardware) + 1);

// An unknown kind is made like a 2D source, as an unknown mode is prepared like 2D.
int32_t knownKind(int32_t kind) {
    return kind >= kMode2D && kind <= kKindTransferHardware ? kind : kMode2D;
}

uint32_t clampRate(uint32_t rate, const DeviceInfo& info) {
    if (rate < info.minSampleRate) rate = info.minSampleRate;
    if (rate >= info.maxSampleRate) rate = info.maxSampleRate;
    return rate;
}

bool isPlaying(api::SoundBuffer& buffer) {
    uint32_t status = 0;
    return !api::failed(buffer.GetStatus(status)) && (status & api::kStatusPlaying) != 0;
}

void realSleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

TestDevice::TestDevice(api::SoundSystem& system, platform::TextLog& log, platform::Host& host,
                       Sleep sleep, AvailableMemory availableMemory)
    : system_(system),
      log_(log),
      host_(host),
      sleep_(sleep ? std::move(sleep) : realSleep),
      availableMemory_(std::move(availableMemory)) {
    // The sound interface needs no per-thread initialisation on Linux, so there is nothing
    // to open here (and nothing to close in Done).
    ResetSlots();
    EnumerateDevices(system_, log_, host_, devices_);
    pattern_ = signal::GenerateSynthPattern();
    signal::LoadWaveFile(signal::kTestWaveFile, wave_, log_, host_);
}

TestDevice::~TestDevice() {
    ReleaseDevice();
}

bool TestDevice::failed(api::Result result, const char* label) {
    if (!api::failed(result)) return false;
    LogDirectSoundError(log_, label, result);
    return true;
}

int32_t TestDevice::PrepareDevice(WindowHandle window, int32_t device, int32_t sampleRate,
                                  int32_t mode) {
    std::lock_guard lock(motionMutex_);
    const DeviceInfo* info = devices_.find(device);
    log_.logLine(
        format(text::kAttemptDevice, device, info ? info->displayName.c_str() : "", sampleRate));
    if (isSoundMode(mode)) log_.logLine(text::kModeWords[mode]);
    if (!info) {
        // Nothing to open: the index names no listed device.
        log_.logLine(text::kLineEnd);
        log_.logLine(format(text::kNoSuchDevice, device));
        return 0;
    }
    if (info->maxSampleRate == 0) log_.logLine(text::kRateIsZero);
    log_.logLine(text::kLineEnd);
    const uint32_t rate = clampRate(static_cast<uint32_t>(sampleRate), *info);
    if (mode == kModeEax && !info->haveEAX2) {
        log_.logLine(text::kNoEax2);
        return 0;
    }
    if (!openDevice(*info, window, device, rate, mode)) return 0;
    if (mode == kModeEax) createEaxObjects();
    return 1;
}

bool TestDevice::openDevice(const DeviceInfo& info, WindowHandle window, int32_t index,
                            uint32_t rate, int32_t mode) {
    log_.logLine(text::kDirectSoundCreate);
    if (failed(system_.Create(&info.guid, device_), text::kLabelCreate)) return false;
    currentDevice_ = index;
    caps_ = DeviceCaps{};
    if (failed(device_->GetCaps(caps_), text::kLabelCaps)) return false;
    logCaps();

    window_ = window;
    if (failed(device_->SetCooperativeLevel(window_, api::kCooperativeExclusive),
               text::kLabelCooperativeLevel)) {
        return false;
    }

    log_.logLine(text::kCreatePrimary);
    api::BufferDesc primaryDesc;
    primaryDesc.flags = api::kPrimaryBuffer | (is3DMode(mode) ? api::kCtrl3D : 0);
    if (failed(device_->CreateSoundBuffer(primaryDesc, primary_), text::kLabelCreatePrimary)) {
        return false;
    }
    if (failed(primary_->SetFormat(api::pcmFormat(rate, 16, 2)), text::kLabelPrimarySetFormat)) {
        return false;
    }
    log_.logLine(text::kPrimaryFormatOk);
    log_.logLine(format(text::kFixedRate, static_cast<int>(mixingRate(rate))));

    if (is3DMode(mode)) {
        log_.logLine(text::kCreateListener);
        if (failed(primary_->QueryListener(listener_), text::kLabelQueryListener)) return false;
    }
    return true;
}

// The rate the open device really mixes at, as it answers; the rate asked for where it cannot.
uint32_t TestDevice::mixingRate(uint32_t asked) {
    output_ = OutputInfo{};
    if (api::failed(device_->GetOutputInfo(output_)) || output_.mixingRate == 0) return asked;
    return output_.mixingRate;
}

void TestDevice::logCaps() {
    log_.logLine(text::kCapsHeader);
    const std::pair<const char*, uint32_t> lines[] = {
        {text::kCapsFree3DAll, caps_.dwFreeHw3DAllBuffers},
        {text::kCapsFree3DStatic, caps_.dwFreeHw3DStaticBuffers},
        {text::kCapsFree3DStreaming, caps_.dwFreeHw3DStreamingBuffers},
        {text::kCapsFreeMixingAll, caps_.dwFreeHwMixingAllBuffers},
        {text::kCapsFreeMixingStatic, caps_.dwFreeHwMixingStaticBuffers},
        {text::kCapsFreeMixingStreaming, caps_.dwFreeHwMixingStreamingBuffers},
    };
    for (const auto& [fmt, value] : lines) log_.logLine(format(fmt, static_cast<int>(value)));
}

// Without the property set the EAX mode still runs, only without the reverb environment. The
// probe buffer is made only where a 3D voice is free and let go of as soon as its property set
// is reached, so that it never holds a voice a source needs: the environment is the
// listener's, and the property set reaches it without the buffer.
void TestDevice::createEaxObjects() {
    log_.logLine(text::kCreateDummy);
    if (caps_.dwFreeHw3DAllBuffers == 0) {
        LogDirectSoundError(log_, text::kLabelCreateDummy, api::kErrAllocated);
    } else if (!failed(device_->CreateSoundBuffer(kEaxProbeBufferDesc, eaxProbeBuffer_),
                       text::kLabelCreateDummy)) {
        failed(eaxProbeBuffer_->QueryPropertySet(eaxPropertySet_), text::kLabelQueryPropertySet);
        eaxProbeBuffer_.reset();
    }
    log_.logLine(text::kCreateEax2);
    eax_ = EaxSupport(eaxPropertySet_.get());
}

void TestDevice::ReleaseDevice() {
    std::lock_guard lock(motionMutex_);
    // Nothing plays once released, also when the sources were never stopped (a run that
    // failed while they played): the next device's sources must not move before PlayAll.
    playing_ = false;
    for (SourceBuffer& slot : sources_) releaseSourceLocked(slot);
    eax_ = EaxSupport{};
    eaxPropertySet_.reset();
    eaxProbeBuffer_.reset();
    listener_.reset();
    primary_.reset();
    device_.reset();
    resetSlotsLocked();
}

void TestDevice::Done() {
    log_.logLine(text::kDone);
    wave_ = signal::WaveData{};
    pattern_ = {};
    ReleaseDevice();
}

void TestDevice::ResetSlots() {
    std::lock_guard lock(motionMutex_);
    resetSlotsLocked();
}

void TestDevice::resetSlotsLocked() {
    device_.reset();
    primary_.reset();
    listener_.reset();
    eaxPropertySet_.reset();
    eaxProbeBuffer_.reset();
    eax_ = EaxSupport{};
    for (SourceBuffer& slot : sources_) {
        slot.buffer.reset();
        slot.buffer8.reset();
        slot.buffer3D.reset();
        slot.propertySet.reset();
        slot.position.x = RandomUnitSigned();
        slot.position.y = RandomUnitSigned();
        slot.position.z = RandomUnitSigned();
    }
}

uint32_t TestDevice::clampToCurrentDevice(uint32_t rate) const {
    // A selection that names no listed device leaves the rate as asked.
    const DeviceInfo* info = devices_.find(currentDevice_);
    return info ? clampRate(rate, *info) : rate;
}

int32_t TestDevice::CreateSource(uint32_t slot, uint32_t bytes, const uint8_t* data, uint32_t rate,
                                 int32_t kind) {
    std::lock_guard lock(motionMutex_);
    return createSourceLocked(slot, bytes, data, rate, kind);
}

int32_t TestDevice::createSourceLocked(uint32_t slotIndex, uint32_t bytes, const uint8_t* data,
                                       uint32_t rate, int32_t kind) {
    if (slotIndex >= kSourceSlots) return 0;
    if (!device_) {
        // No device is open: a source has nowhere to be created.
        LogDirectSoundError(log_, text::kLabelCreateSoundBuffer, api::kErrUninitialized);
        return 0;
    }
    SourceBuffer& slot = sources_[slotIndex];
    // A slot used again gets no interfaces of its last source mixed with the new one's.
    releaseSourceLocked(slot);
    const SourceKind& how = kSourceKinds[knownKind(kind)];
    slot.format = api::pcmFormat(clampToCurrentDevice(rate));
    api::BufferDesc desc;
    desc.flags = how.flags;
    desc.bufferBytes = bytes;
    desc.format = &slot.format;
    desc.algorithm3D = how.is3D ? api::kAlgorithmFullHrtf : api::kNullGuid;

    if (failed(device_->CreateSoundBuffer(desc, slot.buffer), text::kLabelCreateSoundBuffer)) {
        return 0;
    }
    if (failed(slot.buffer->QueryBuffer8(slot.buffer8), text::kLabelQueryBuffer8)) return 0;
    if (how.is3D && failed(slot.buffer8->QueryBuffer3D(slot.buffer3D), text::kLabelQueryBuffer3D)) {
        return 0;
    }
    if (how.propertySet &&
        failed(slot.buffer3D->QueryPropertySet(slot.propertySet), text::kLabelQueryPropertySet)) {
        return 0;
    }

    void* region = nullptr;
    uint32_t regionBytes = 0;
    if (failed(slot.buffer8->Lock(0, bytes, region, regionBytes, 0), text::kLabelLock)) return 0;
    // Never more than the signal holds, whatever length the lock handed out.
    if (region && data) std::memcpy(region, data, std::min(regionBytes, bytes));
    if (failed(slot.buffer8->Unlock(region, regionBytes), text::kLabelUnlock)) return 0;

    if (how.is3D) {
        failed(slot.buffer3D->SetMinDistance(kSourceMinDistance, api::kApplyImmediate),
               text::kLabelSetMinDistance);
        failed(slot.buffer3D->SetPosition(slot.position.x, slot.position.y, slot.position.z,
                                          api::kApplyImmediate),
               text::kLabelSetPosition);
    }
    return 1;
}

TestDevice::Signal TestDevice::signalFor(int32_t sampleRate, bool useExternalWave) const {
    if (playsExternalWave(useExternalWave)) {
        const auto bytes = std::min<size_t>(wave_.bytes, wave_.samples.size());
        return {static_cast<uint32_t>(bytes), wave_.samples.data(), wave_.sampleRate};
    }
    return {static_cast<uint32_t>(pattern_.size()), pattern_.data(),
            static_cast<uint32_t>(sampleRate)};
}

int32_t TestDevice::CreateSources(uint32_t count, int32_t sampleRate, int32_t kind,
                                  bool useExternalWave) {
    std::lock_guard lock(motionMutex_);
    count = std::min<uint32_t>(count, kSourceSlots);
    const Signal signal = signalFor(sampleRate, useExternalWave);
    if (!memoryAllows(count, signal)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!createSourceLocked(i, signal.bytes, signal.data, signal.rate, kind)) return 0;
        if (kind == kModeEax) eax_.SetEnvironment(kEaxEnvironmentPsychotic);
    }
    sourceMode_ = kind;
    sourceCount_ = count;
    return 1;
}

// Asked before the first source: running out of memory half-way through the sources would
// leave the machine swapping or the program aborting instead of a run that fails cleanly.
bool TestDevice::memoryAllows(uint32_t count, const Signal& signal) {
    const uint64_t available = availableMemory_ ? availableMemory_() : 0;
    const uint64_t needed = uint64_t{count} * kSignalCopiesPerSource * signal.bytes;
    if (available == 0 || needed <= available) return true;
    constexpr uint64_t kMiB = 1024 * 1024;
    log_.logLine(format(text::kNotEnoughMemory, static_cast<int>(count),
                        static_cast<unsigned long long>((needed + kMiB - 1) / kMiB),
                        static_cast<unsigned long long>(available / kMiB)));
    return false;
}

int32_t TestDevice::PlayAll() {
    std::lock_guard lock(motionMutex_);
    for (uint32_t i = 0; i < sourceCount_; ++i) {
        SourceBuffer& slot = sources_[i];
        if (!slot.buffer8 || isPlaying(*slot.buffer8)) continue;
        if (slot.buffer) slot.buffer->SetVolume(kSourceVolume);
        failed(slot.buffer8->Play(0, 0, api::kPlayLooping), text::kLabelPlay);
    }
    playing_ = true;
    return 1;
}

int32_t TestDevice::StopAll() {
    // One motion period passes before the sources stop.
    sleep_(kStopWaitMs);
    playing_ = false;
    std::lock_guard lock(motionMutex_);
    for (uint32_t i = 0; i < sourceCount_; ++i) {
        SourceBuffer& slot = sources_[i];
        if (slot.buffer8 && isPlaying(*slot.buffer8)) slot.buffer8->Stop();
    }
    sourceCount_ = 0;
    return 1;
}

// Only the run's own thread opens and releases the device, and it is the one that asks.
api::Result TestDevice::CheckConnection() {
    return device_ ? device_->CheckConnection() : api::kErrUninitialized;
}

void TestDevice::ReleaseSource(uint32_t slot) {
    if (slot >= kSourceSlots) return;
    std::lock_guard lock(motionMutex_);
    releaseSourceLocked(sources_[slot]);
}

void TestDevice::releaseSourceLocked(SourceBuffer& slot) {
    if (slot.buffer8 && isPlaying(*slot.buffer8)) slot.buffer8->Stop();
    slot.propertySet.reset();
    slot.buffer3D.reset();
    slot.buffer8.reset();
    slot.buffer.reset();
}

void TestDevice::MoveListener() {
    std::lock_guard lock(motionMutex_);
    if (!playing_ || !listener_) return;
    const float angle = static_cast<float>(NextRandom()) * kRandomScale;
    listener_->SetOrientation(std::sin(angle), 0.0f, -std::cos(angle), 0.0f, -1.0f, 0.0f,
                              api::kApplyImmediate);
    const float x = static_cast<float>(NextRandom()) * kRandomScale - 0.5f;
    const float y = static_cast<float>(NextRandom()) * kRandomScale - 0.5f;
    const float z = static_cast<float>(NextRandom()) * kRandomScale - 0.5f;
    listener_->SetPosition(x, y, z, api::kApplyImmediate);
}

void TestDevice::MoveSources() {
    std::lock_guard lock(motionMutex_);
    Position p;
    p.x = RandomUnitSigned();
    p.y = RandomUnitSigned();
    p.z = RandomUnitSigned();
    const uint32_t count = std::min<uint32_t>(sourceCount_, kSourceSlots);
    for (uint32_t i = 0; i < count; ++i) {
        api::Buffer3D* buffer3D = sources_[i].buffer3D.get();
        if (playing_ && buffer3D && sourceMode_ > kMode2D) {
            buffer3D->SetPosition(p.x, p.y, p.z, api::kApplyImmediate);
        }
    }
}

}  // namespace loadprobe::sound
