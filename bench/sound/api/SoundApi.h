#pragma once

// The sound interface the device layer drives: devices, buffers, 3D buffers, the 3D listener
// and property sets, each call answering a 32-bit result code. Interfaces are owned through
// std::unique_ptr; resetting one releases it. Two implementations: the OpenAL Soft backend
// (sound/openal) and the scriptable fake of the tests.

#include <cstdint>
#include <functional>
#include <memory>

#include "sound/api/Types.h"

namespace loadprobe::sound::api {

using Result = int32_t;

// Result codes
inline constexpr Result kOk = 0;
inline constexpr Result code(uint32_t value) {
    return static_cast<Result>(value);
}
inline constexpr Result kErrUnsupported = code(0x80004001);
inline constexpr Result kErrNoInterface = code(0x80004002);
inline constexpr Result kErrGeneric = code(0x80004005);
inline constexpr Result kErrNoAggregation = code(0x80040110);
inline constexpr Result kErrNotInitialized = code(0x800401F0);
inline constexpr Result kErrOutOfMemory = code(0x8007000E);
inline constexpr Result kErrInvalidParam = code(0x80070057);
inline constexpr Result kErrAllocated = code(0x8878000A);
inline constexpr Result kErrControlUnavail = code(0x8878001E);
inline constexpr Result kErrInvalidCall = code(0x88780032);
inline constexpr Result kErrPrioLevelNeeded = code(0x88780046);
inline constexpr Result kErrBadFormat = code(0x88780064);
inline constexpr Result kErrNoDriver = code(0x88780078);
inline constexpr Result kErrAlreadyInitialized = code(0x88780082);
inline constexpr Result kErrBufferLost = code(0x88780096);
inline constexpr Result kErrOtherAppHasPrio = code(0x887800A0);
inline constexpr Result kErrUninitialized = code(0x887800AA);
inline constexpr Result kErrObjectNotFound = code(0x88781161);
inline constexpr bool failed(Result r) {
    return r < 0;
}

// Buffer description flags
inline constexpr uint32_t kPrimaryBuffer = 0x00000001;
inline constexpr uint32_t kStatic = 0x00000002;
inline constexpr uint32_t kLocHardware = 0x00000004;
inline constexpr uint32_t kLocSoftware = 0x00000008;
inline constexpr uint32_t kCtrl3D = 0x00000010;
inline constexpr uint32_t kCtrlVolume = 0x00000080;
inline constexpr uint32_t kGlobalFocus = 0x00008000;
inline constexpr uint32_t kLocDefer = 0x00040000;

inline constexpr uint32_t kCooperativeExclusive = 3;
inline constexpr uint32_t kPlayLooping = 1;
inline constexpr uint32_t kStatusPlaying = 1;
inline constexpr uint32_t kStatusLooping = 4;
inline constexpr uint32_t kApplyImmediate = 0;
inline constexpr uint32_t kSupportGet = 1;
inline constexpr uint32_t kSupportSet = 2;
inline constexpr uint16_t kFormatPcm = 1;

// Device capability flags (DeviceCaps::dwFlags)
inline constexpr uint32_t kCapsPrimaryMono = 0x00000001;
inline constexpr uint32_t kCapsPrimaryStereo = 0x00000002;
inline constexpr uint32_t kCapsPrimary8Bit = 0x00000004;
inline constexpr uint32_t kCapsPrimary16Bit = 0x00000008;
inline constexpr uint32_t kCapsContinuousRate = 0x00000010;
inline constexpr uint32_t kCapsSecondaryMono = 0x00000100;
inline constexpr uint32_t kCapsSecondaryStereo = 0x00000200;
inline constexpr uint32_t kCapsSecondary8Bit = 0x00000400;
inline constexpr uint32_t kCapsSecondary16Bit = 0x00000800;

// Identifiers: interfaces, the full-HRTF 3D algorithm, the EAX property sets
inline constexpr Guid makeGuid(uint32_t d1, uint16_t d2, uint16_t d3, uint64_t d4) {
    Guid g;
    for (int i = 0; i < 4; ++i) g.bytes[i] = static_cast<uint8_t>(d1 >> (8 * i));
    for (int i = 0; i < 2; ++i) g.bytes[4 + i] = static_cast<uint8_t>(d2 >> (8 * i));
    for (int i = 0; i < 2; ++i) g.bytes[6 + i] = static_cast<uint8_t>(d3 >> (8 * i));
    for (int i = 0; i < 8; ++i) g.bytes[8 + i] = static_cast<uint8_t>(d4 >> (8 * (7 - i)));
    return g;
}
inline constexpr Guid kNullGuid{};
inline constexpr Guid kIidBuffer8 = makeGuid(0x6825A449, 0x7524, 0x4D82, 0x920F50E36AB3AB1E);
inline constexpr Guid kIidBuffer3D = makeGuid(0x279AFA86, 0x4981, 0x11CE, 0xA5210020AF0BE560);
inline constexpr Guid kIidListener3D = makeGuid(0x279AFA84, 0x4981, 0x11CE, 0xA5210020AF0BE560);
inline constexpr Guid kIidPropertySet = makeGuid(0x31EFAC30, 0x515C, 0x11D0, 0xA9AA00AA0061BE93);
inline constexpr Guid kAlgorithmFullHrtf = makeGuid(0xC2413340, 0x1C1B, 0x11D2, 0x94F500C04FC28ACA);
inline constexpr Guid kEax1Reverb = makeGuid(0x4A4E6FC1, 0xC341, 0x11D1, 0xB73A444553540000);
inline constexpr Guid kEax2Listener = makeGuid(0x0306A6A8, 0xB224, 0x11D2, 0x99E50000E8D8C722);
inline constexpr Guid kEax3Listener = makeGuid(0xA8FA6882, 0xB476, 0x11D3, 0xBDB900C0F02DDF87);
inline constexpr Guid kEax4Context = makeGuid(0x1D4870AD, 0x0DEF, 0x43C0, 0xA40C523632296342);
inline constexpr Guid kEax4Slot0 = makeGuid(0xC4D79F1E, 0xF1AC, 0x436B, 0xA81DA738E7045469);
inline constexpr Guid kEax4Slot1 = makeGuid(0x08C00E96, 0x74BE, 0x4491, 0x93AAE8AD35A49117);
inline constexpr Guid kEax4Slot2 = makeGuid(0x1D433B88, 0xF0F6, 0x4637, 0x919F60E7E06B5EDD);
inline constexpr Guid kEax4Slot3 = makeGuid(0xEFFF08EA, 0xC7D8, 0x44AB, 0x93AD6DBD5F910064);
inline constexpr Guid kEax4Source = makeGuid(0x1B86B823, 0x22DF, 0x4EAE, 0x8B3C1278CE544227);
inline constexpr uint32_t kEax2EnvironmentId = 11;

struct WaveFormat {
    uint16_t formatTag = kFormatPcm;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraBytes = 0;
};

// Integer PCM at `rate` samples per second, `bits` per sample in `channels` channels.
inline constexpr WaveFormat pcmFormat(uint32_t rate, uint16_t bits = 16, uint16_t channels = 1) {
    const auto block = static_cast<uint16_t>(channels * bits / 8);
    return WaveFormat{kFormatPcm, channels, rate, rate * block, block, bits, 0};
}

struct BufferDesc {
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    uint32_t reserved = 0;
    const WaveFormat* format = nullptr;  // none for the primary buffer
    Guid algorithm3D = kNullGuid;
};

class PropertySet {
public:
    virtual ~PropertySet() = default;
    virtual Result QuerySupport(const Guid& set, uint32_t id, uint32_t& support) = 0;
    virtual Result Set(const Guid& set, uint32_t id, const void* instance, uint32_t instanceBytes,
                       const void* data, uint32_t dataBytes) = 0;
};

class Listener3D {
public:
    virtual ~Listener3D() = default;
    virtual Result SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                  float topZ, uint32_t apply) = 0;
    virtual Result SetPosition(float x, float y, float z, uint32_t apply) = 0;
};

class Buffer3D {
public:
    virtual ~Buffer3D() = default;
    virtual Result SetMinDistance(float distance, uint32_t apply) = 0;
    virtual Result SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual Result QueryPropertySet(std::unique_ptr<PropertySet>& out) = 0;
};

// A primary or secondary buffer; the version-8 interface of a buffer is the same kind.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual Result SetFormat(const WaveFormat& format) = 0;
    virtual Result SetVolume(int32_t hundredthsOfDb) = 0;
    // One writable region: the whole buffer from offset 0.
    virtual Result Lock(uint32_t offset, uint32_t bytes, void*& region, uint32_t& regionBytes,
                        uint32_t flags) = 0;
    virtual Result Unlock(void* region, uint32_t regionBytes) = 0;
    virtual Result GetStatus(uint32_t& status) = 0;
    virtual Result Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual Result Stop() = 0;
    virtual Result QueryBuffer8(std::unique_ptr<SoundBuffer>& out) = 0;
    virtual Result QueryBuffer3D(std::unique_ptr<Buffer3D>& out) = 0;
    virtual Result QueryListener(std::unique_ptr<Listener3D>& out) = 0;
    virtual Result QueryPropertySet(std::unique_ptr<PropertySet>& out) = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual Result GetCaps(DeviceCaps& caps) = 0;
    virtual Result SetCooperativeLevel(WindowHandle window, uint32_t level) = 0;
    virtual Result CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& out) = 0;
    // The output as the device runs it now; kErrUnsupported where nothing can be asked.
    virtual Result GetOutputInfo(OutputInfo&) { return kErrUnsupported; }
    // Nanoseconds of output the device has mixed since it opened; kErrUnsupported where it
    // cannot tell.
    virtual Result GetMixedTime(int64_t&) { return kErrUnsupported; }
    // kOk while the device is there to play; kErrBufferLost once it is gone (unplugged, its
    // sound server ended or stopped answering). A lost device never comes back.
    virtual Result CheckConnection() = 0;
};

class SoundSystem {
public:
    // One call per output device: its GUID (null for the default entry), description and
    // module; returning false ends the walk.
    using EnumerateCallback =
        std::function<bool(const Guid* guid, const char* description, const char* module)>;

    virtual ~SoundSystem() = default;
    virtual Result Enumerate(const EnumerateCallback& callback) = 0;
    virtual Result Create(const Guid* guid, std::unique_ptr<SoundDevice>& out) = 0;
};

}  // namespace loadprobe::sound::api
