#pragma once

// An open output device over OpenAL Soft: a playback device or the software renderer.

#include <cstdint>
#include <memory>
#include <string>

#include "sound/api/SoundApi.h"
#include "sound/openal/RendererOptions.h"

namespace loadprobe::sound::openal {

class DeviceCore;

class OpenAlDevice final : public api::SoundDevice {
public:
    explicit OpenAlDevice(std::shared_ptr<DeviceCore> core);
    ~OpenAlDevice() override;

    api::Result GetCaps(DeviceCaps& caps) override;
    api::Result SetCooperativeLevel(WindowHandle window, uint32_t level) override;
    api::Result CreateSoundBuffer(const api::BufferDesc& desc,
                                  std::unique_ptr<api::SoundBuffer>& out) override;
    api::Result GetOutputInfo(OutputInfo& info) override;
    api::Result GetMixedTime(int64_t& nanoseconds) override;
    api::Result CheckConnection() override;

    // What the device is doing, for diagnostics and tests.
    bool isSoftwareRenderer() const;
    uint64_t renderedFrames() const;
    // The software renderer's loudest sample of its last period (16-bit scale); 0 elsewhere.
    uint32_t outputPeak() const;
    uint32_t mixingRate() const;
    bool hrtfActive() const;
    // A software renderer opened on demand mixes this many frames now, on the calling thread,
    // handing them to its tap; answers the frames mixed (0 on every other device).
    uint64_t renderFrames(uint64_t frames);

private:
    std::shared_ptr<DeviceCore> core_;
};

// kErrNoDriver when the device does not open.
api::Result openPlaybackDevice(const std::string& name, std::unique_ptr<api::SoundDevice>& out);
api::Result openSoftwareRenderer(std::unique_ptr<api::SoundDevice>& out,
                                 RendererOptions options = {});

}  // namespace loadprobe::sound::openal
