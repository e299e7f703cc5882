#include "sound/openal/DeviceCore.h"

#include <algorithm>

#include "sound/openal/BoundedCall.h"
#include "sound/openal/RendererTap.h"

namespace loadprobe::sound::openal {

namespace {

// The loopback mixes at any rate in this range; outside it the nearest bound is used, as a
// sound card runs at the nearest rate it has.
constexpr uint32_t kMinRenderRate = 8000;
constexpr uint32_t kMaxRenderRate = 192000;
// The rates of the HRTF data sets that come with OpenAL Soft.
constexpr uint32_t kHrtfRates[] = {44100, 48000};

ALCenum channelsOf(const OutputFormat& f) {
    return f.channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
}
ALCenum sampleTypeOf(const OutputFormat& f) {
    return f.bits == 8 ? ALC_UNSIGNED_BYTE_SOFT : ALC_SHORT_SOFT;
}

// A loopback device is told its whole output format; a playback device only the rate.
std::vector<ALCint> playbackAttributes(const OutputFormat& format, bool hrtf) {
    return {ALC_FREQUENCY, static_cast<ALCint>(format.rate), ALC_HRTF_SOFT,
            hrtf ? ALC_TRUE : ALC_FALSE, 0};
}

std::vector<ALCint> loopbackAttributes(const OutputFormat& format, bool hrtf) {
    return {ALC_FORMAT_CHANNELS_SOFT,
            channelsOf(format),
            ALC_FORMAT_TYPE_SOFT,
            sampleTypeOf(format),
            ALC_FREQUENCY,
            static_cast<ALCint>(format.rate),
            ALC_HRTF_SOFT,
            hrtf ? ALC_TRUE : ALC_FALSE,
            0};
}

// A call abandoned for want of an answer: OpenAL has no error to give.
AlFailure unanswered(std::string_view operation) {
    return AlFailure{operation, AlInterface::Alc, ALC_NO_ERROR};
}

// A playback device's context is made on a worker (it starts the device's stream on its
// server); a loopback device's right here.
std::optional<ALCcontext*> createContext(ALCdevice* device, const std::vector<ALCint>& attributes,
                                         bool bounded) {
    if (!bounded) return alcCreateContext(device, attributes.data());
    return boundedCall<ALCcontext*>(
        [device, attributes] { return alcCreateContext(device, attributes.data()); },
        soundCallBound());
}

struct DeviceState {
    bool connected = true;
    int64_t clock = -1;  // ns of mixed output; -1 without the device clock
};

// Without the extensions a device cannot say it is gone, or how far it mixed.
DeviceState readDeviceState(ALCdevice* device) {
    DeviceState state;
    if (alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
        state.connected = connected == ALC_TRUE;
    }
    if (alcIsExtensionPresent(device, "ALC_SOFT_device_clock") == ALC_TRUE) {
        ALCint64SOFT clock = -1;
        alcGetInteger64vSOFT(device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
        state.clock = clock;
    }
    return state;
}

// A device that opened, with its context; where a call failed, which and why.
DeviceCore::Opened openWith(DeviceHandle device, std::string_view openCall,
                            const std::vector<ALCint>& attributes, bool softwareRenderer,
                            RendererOptions renderer = {}) {
    if (!device) return {nullptr, alcFailure(nullptr, openCall)};
    const std::optional<ALCcontext*> created =
        createContext(device.get(), attributes, !softwareRenderer);
    if (!created) {
        // Left to the abandoned call, which may still be working on it.
        static_cast<void>(device.release());
        return {nullptr, unanswered("alcCreateContext")};
    }
    ContextHandle context(*created);
    if (!context) return {nullptr, alcFailure(device.get(), "alcCreateContext")};
    return {std::make_shared<DeviceCore>(std::move(device), std::move(context), softwareRenderer,
                                         std::move(renderer)),
            std::nullopt};
}

}  // namespace

DeviceCore::Opened DeviceCore::openPlayback(const std::string& name) {
    AlLock lock(nullptr);
    const std::optional<ALCdevice*> opened =
        boundedCall<ALCdevice*>([name] { return alcOpenDevice(name.c_str()); }, soundCallBound());
    if (!opened) return {nullptr, unanswered("alcOpenDevice")};
    DeviceHandle device(*opened);
    std::vector<ALCint> attributes{0};
    if (device && alcIsExtensionPresent(device.get(), "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes = {ALC_HRTF_SOFT, ALC_FALSE, 0};
    }
    return openWith(std::move(device), "alcOpenDevice", attributes, false);
}

DeviceCore::Opened DeviceCore::openSoftwareRenderer(RendererOptions options) {
    if (!options.tap) options.tap = softwareRendererTap();
    AlLock lock(nullptr);
    // A loopback device has no server, but its open waits for the library's one-time start,
    // which asks the sound servers: the first call to get there may be stuck on a hung one.
    const std::optional<ALCdevice*> opened = boundedCall<ALCdevice*>(
        [] { return alcLoopbackOpenDeviceSOFT(nullptr); }, soundCallBound());
    if (!opened) return {nullptr, unanswered("alcLoopbackOpenDeviceSOFT")};
    return openWith(DeviceHandle(*opened), "alcLoopbackOpenDeviceSOFT",
                    loopbackAttributes(OutputFormat{}, false), true, std::move(options));
}

// Called with the lock held (by the open functions).
DeviceCore::DeviceCore(DeviceHandle device, ContextHandle context, bool softwareRenderer,
                       RendererOptions renderer)
    : device_(std::move(device)),
      context_(std::move(context)),
      softwareRenderer_(softwareRenderer) {
    AlLock::use(context_.get());
    format_.rate = mixingRate();
    spatializeControl_ = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
    reverbSupported_ = ReverbSlot::supported(device_.get());
    readLimits();
    if (softwareRenderer_) {
        renderer_ = std::make_unique<LoopbackRenderer>(device_.get(), format_, std::move(renderer));
    }
}

DeviceCore::~DeviceCore() {
    if (renderer_) renderer_->ringOut();
    renderer_.reset();
    if (!usable()) {
        // Left to the abandoned call or the stuck server: closing would wait on that server.
        static_cast<void>(context_.release());
        static_cast<void>(device_.release());
        noteAbandoned();
        return;
    }
    AlLock lock(context_.get());
    reverb_.release();
    close();
}

// Destroying the last context stops the device's stream and closing it disconnects from the
// server: both wait for the server's answer on a playback device.
void DeviceCore::close() {
    if (softwareRenderer_) {
        context_.reset();
        device_.reset();
        return;
    }
    ALCcontext* context = context_.release();
    ALCdevice* device = device_.release();
    if (!runBounded([context, device] { closePlayback(context, device); }, soundCallBound())) {
        usable_ = false;
    }
}

// A loopback device mixes when asked and has no server to lose.
api::Result DeviceCore::connection() {
    if (softwareRenderer_) return api::kOk;
    if (!usable()) return api::kErrBufferLost;
    AlLock lock(nullptr);
    ALCdevice* device = device_.get();
    const std::optional<DeviceState> state =
        boundedCall<DeviceState>([device] { return readDeviceState(device); }, soundCallBound());
    if (!state || clockStands(state->clock)) usable_ = false;
    return usable() && state->connected ? api::kOk : api::kErrBufferLost;
}

// A playback device mixes all the time, silence included, as fast as its server takes it: a
// clock that does not move for a whole bound is a server that takes nothing any more.
bool DeviceCore::clockStands(int64_t clock) {
    const auto now = std::chrono::steady_clock::now();
    if (clock < 0 || clock != lastClock_) {
        lastClock_ = clock;
        lastAdvance_ = now;
        return false;
    }
    return now - lastAdvance_ >= soundCallBound().limit;
}

void DeviceCore::readLimits() {
    ALCint mono = 0;
    alcGetIntegerv(device_.get(), ALC_MONO_SOURCES, 1, &mono);
    sourceLimit_ = static_cast<uint32_t>(std::max(mono, 0));
}

bool DeviceCore::reserveSource() {
    if (sourcesInUse_ >= sourceLimit_) return false;
    ++sourcesInUse_;
    return true;
}

void DeviceCore::returnSource() {
    if (sourcesInUse_ > 0) --sourcesInUse_;
}

uint32_t DeviceCore::mixingRate() const {
    ALCint rate = 0;
    alcGetIntegerv(device_.get(), ALC_FREQUENCY, 1, &rate);
    return static_cast<uint32_t>(std::max(rate, 0));
}

uint32_t DeviceCore::periodFrames() const {
    if (softwareRenderer_) return LoopbackRenderer::kPeriodFrames;
    ALCint refresh = 0;
    alcGetIntegerv(device_.get(), ALC_REFRESH, 1, &refresh);
    return refresh > 0 ? mixingRate() / static_cast<uint32_t>(refresh) : 0;
}

bool DeviceCore::mixedTime(int64_t& nanoseconds) const {
    if (alcIsExtensionPresent(device_.get(), "ALC_SOFT_device_clock") != ALC_TRUE) return false;
    ALCint64SOFT clock = -1;
    alcGetInteger64vSOFT(device_.get(), ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    if (clock < 0) return false;
    nanoseconds = clock;
    return true;
}

void DeviceCore::setMasterGain(float gain) {
    alListenerf(AL_GAIN, gain);
}

bool DeviceCore::resetOnce(const OutputFormat& format, bool hrtf) {
    const std::vector<ALCint> a =
        softwareRenderer_ ? loopbackAttributes(format, hrtf) : playbackAttributes(format, hrtf);
    bool ok = false;
    if (renderer_) {
        renderer_->reconfigure(
            format, [&] { ok = alcResetDeviceSOFT(device_.get(), a.data()) == ALC_TRUE; });
    } else {
        ok = resetPlayback(a);
    }
    if (!ok && usable()) alcFailure(device_.get(), "alcResetDeviceSOFT");
    if (usable()) readLimits();
    return ok;
}

// A reset restarts the device's stream on its server.
bool DeviceCore::resetPlayback(const std::vector<ALCint>& attributes) {
    if (!usable()) return false;
    ALCdevice* device = device_.get();
    const std::optional<bool> reset = boundedCall<bool>(
        [device, attributes] { return alcResetDeviceSOFT(device, attributes.data()) == ALC_TRUE; },
        soundCallBound());
    if (!reset) usable_ = false;
    return reset.value_or(false);
}

// OpenAL Soft has HRTF data for a few rates only. Where the asked rate has none, the device
// mixes at the nearest rate that has, as a sound card runs at a rate of its own: a buffer
// that asked for HRTF is then really mixed through it.
bool DeviceCore::reset(const OutputFormat& format, bool hrtf) {
    if (alcIsExtensionPresent(device_.get(), "ALC_SOFT_HRTF") != ALC_TRUE) return false;
    if (!resetOnce(format, hrtf)) return false;
    if (!hrtf || hrtfActive()) return true;
    std::vector<uint32_t> rates(std::begin(kHrtfRates), std::end(kHrtfRates));
    std::ranges::sort(
        rates, {}, [&](uint32_t r) { return r > format.rate ? r - format.rate : format.rate - r; });
    for (const uint32_t rate : rates) {
        OutputFormat other = format;
        other.rate = rate;
        if (resetOnce(other, true) && hrtfActive()) return true;
    }
    return resetOnce(format, true);
}

api::Result DeviceCore::setOutputFormat(const OutputFormat& requested) {
    OutputFormat format = requested;
    if (softwareRenderer_) {
        format.rate = std::clamp(format.rate, kMinRenderRate, kMaxRenderRate);
        if (alcIsRenderFormatSupportedSOFT(device_.get(), static_cast<ALCsizei>(format.rate),
                                           channelsOf(format), sampleTypeOf(format)) != ALC_TRUE) {
            return api::kErrBadFormat;
        }
    } else if (alcIsExtensionPresent(device_.get(), "ALC_SOFT_HRTF") != ALC_TRUE) {
        // No way to reset this device: it keeps mixing at its own rate.
        return api::kOk;
    }
    if (!reset(format, hrtfUsers_ > 0)) {
        reset(format_, hrtfUsers_ > 0);
        return api::kErrGeneric;
    }
    format_ = format;
    return api::kOk;
}

void DeviceCore::addHrtfUser() {
    if (hrtfUsers_++ == 0) reset(format_, true);
}

void DeviceCore::removeHrtfUser() {
    if (hrtfUsers_ > 0 && --hrtfUsers_ == 0) reset(format_, false);
}

bool DeviceCore::hrtfActive() const {
    ALCint status = ALC_HRTF_DISABLED_SOFT;
    alcGetIntegerv(device_.get(), ALC_HRTF_STATUS_SOFT, 1, &status);
    return status == ALC_HRTF_ENABLED_SOFT || status == ALC_HRTF_REQUIRED_SOFT ||
           status == ALC_HRTF_HEADPHONES_DETECTED_SOFT;
}

void DeviceCore::add3DSource(ALuint source) {
    sources3D_.push_back(source);
    reverb_.feed(source);
}

void DeviceCore::remove3DSource(ALuint source) {
    std::erase(sources3D_, source);
}

api::Result DeviceCore::applyEax(const EaxListenerState& state) {
    if (!reverbSupported_) return api::kErrUnsupported;
    const bool wasActive = reverb_.active();
    if (!reverb_.load(state.reverb)) return api::kErrGeneric;
    if (!wasActive) {
        for (const ALuint source : sources3D_) reverb_.feed(source);
    }
    eax_ = state;
    return api::kOk;
}

}  // namespace loadprobe::sound::openal
