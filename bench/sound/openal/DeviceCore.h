#pragma once

// One open OpenAL device with its context: the output format, the source budget, HRTF
// rendering, the reverb and the EAX listener state that every interface of the device
// shares. Buffers and listeners hold it by shared pointer, so it outlives them all.
//
// Except where said, a call needs the AlLock of context() held by the caller.
//
// A playback device talks to a sound server, which may stop answering: its open, context
// creation, resets, connection check and close are bounded calls (BoundedCall.h). A device
// whose call was abandoned is unusable from then on: nothing calls into it again, not even to
// close it (the close would wait on the same server), and it is left to the abandoned call.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/api/SoundApi.h"
#include "sound/openal/AlCommon.h"
#include "sound/openal/AlError.h"
#include "sound/openal/AlHandles.h"
#include "sound/openal/EaxProperties.h"
#include "sound/openal/LoopbackRenderer.h"
#include "sound/openal/OutputFormat.h"
#include "sound/openal/RendererOptions.h"
#include "sound/openal/ReverbSlot.h"

namespace loadprobe::sound::openal {

class DeviceCore {
public:
    // The device, or the OpenAL call that failed (already reported) and its code.
    struct Opened {
        std::shared_ptr<DeviceCore> core;
        std::optional<AlFailure> failure;
    };

    // Take the lock themselves.
    static Opened openPlayback(const std::string& name);
    // Without a tap in the options, the renderer gets the process-wide one (RendererTap.h).
    static Opened openSoftwareRenderer(RendererOptions options = {});

    // A software renderer is driven as the options say; they mean nothing to other devices.
    DeviceCore(DeviceHandle device, ContextHandle context, bool softwareRenderer,
               RendererOptions renderer = {});
    ~DeviceCore();
    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;

    // No lock needed for these.
    ALCcontext* context() const { return context_.get(); }
    bool isSoftwareRenderer() const { return softwareRenderer_; }
    // False once a bounded call on the device was abandoned.
    bool usable() const { return usable_.load(); }
    // kOk while the device plays; kErrBufferLost once it is disconnected, unusable, or its
    // clock has stood still for a whole call bound (a server that no longer takes what the
    // device mixes). Takes the lock itself.
    api::Result connection();
    uint64_t renderedFrames() const { return renderer_ ? renderer_->renderedFrames() : 0; }
    uint32_t outputPeak() const { return renderer_ ? renderer_->lastPeak() : 0; }
    // Mixes now, on an on-demand software renderer; the frames mixed (0 on other devices).
    uint64_t renderFrames(uint64_t frames) { return renderer_ ? renderer_->renderNow(frames) : 0; }

    uint32_t sourceLimit() const { return sourceLimit_; }
    uint32_t sourcesInUse() const { return sourcesInUse_; }
    bool reserveSource();
    void returnSource();

    // The primary format: the rate the device mixes at, where the device lets us choose it.
    api::Result setOutputFormat(const OutputFormat& format);
    OutputFormat outputFormat() const { return format_; }
    // The rate the device really mixes at: the device's choice, or an HRTF rate (see reset).
    uint32_t mixingRate() const;
    // Frames mixed at a time (the renderer's own period); 0 when the device does not say.
    uint32_t periodFrames() const;
    // Nanoseconds of output mixed since the device opened; false where it cannot tell.
    bool mixedTime(int64_t& nanoseconds) const;
    void setMasterGain(float gain);

    // HRTF is on while at least one buffer asks for it.
    void addHrtfUser();
    void removeHrtfUser();
    bool hrtfActive() const;

    bool hasSpatializeControl() const { return spatializeControl_; }

    // 3D sources feed the reverb once there is one.
    void add3DSource(ALuint source);
    void remove3DSource(ALuint source);
    bool reverbSupported() const { return reverbSupported_; }
    const EaxListenerState& eax() const { return eax_; }
    // Stores the state and loads it into the reverb; kErrGeneric when OpenAL refused.
    api::Result applyEax(const EaxListenerState& state);

private:
    void readLimits();
    bool reset(const OutputFormat& format, bool hrtf);
    bool resetOnce(const OutputFormat& format, bool hrtf);
    bool resetPlayback(const std::vector<ALCint>& attributes);
    void close();
    bool clockStands(int64_t clock);

    // Declared in the order OpenAL needs: the context is released before its device.
    DeviceHandle device_;
    ContextHandle context_;
    bool softwareRenderer_;
    std::atomic<bool> usable_{true};
    // The device clock at the last connection check, and when it last moved on.
    int64_t lastClock_ = -1;
    std::chrono::steady_clock::time_point lastAdvance_ = std::chrono::steady_clock::now();
    OutputFormat format_;
    uint32_t sourceLimit_ = 0;
    uint32_t sourcesInUse_ = 0;
    int hrtfUsers_ = 0;
    bool spatializeControl_ = false;
    bool reverbSupported_ = false;
    std::vector<ALuint> sources3D_;
    EaxListenerState eax_;
    ReverbSlot reverb_;
    std::unique_ptr<LoopbackRenderer> renderer_;
};

}  // namespace loadprobe::sound::openal
