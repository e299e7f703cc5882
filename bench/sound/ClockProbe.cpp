/*
 * Measures how fast a device mixes against the steady clock. It opens the device by GUID and gives
 * up as Unknown on any failed call. A program-paced output is answered without measuring.
 * Otherwise a looping silent buffer is started, the mixed time is read on both sides of a sleep,
 * and the difference is divided by the nanoseconds that passed. silence is declared after device,
 * so it is destroyed first on return.
 */
#include "sound/ClockProbe.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace loadprobe::sound {

namespace {

using Clock = std::chrono::steady_clock;

// Half a second of 16-bit mono silence at 8000 Hz, looping: a voice the mixer must play.
constexpr api::WaveFormat kSilenceFormat = api::pcmFormat(8000);
// At 16-bit mono, 8000 bytes are 4000 frames, half a second at 8000 Hz.
constexpr uint32_t kSilenceBytes = 8000;

std::unique_ptr<api::SoundBuffer> playSilence(api::SoundDevice& device) {
    api::BufferDesc desc;
    desc.flags = api::kCtrlVolume | api::kGlobalFocus | api::kLocDefer;
    desc.bufferBytes = kSilenceBytes;
    desc.format = &kSilenceFormat;
    std::unique_ptr<api::SoundBuffer> buffer;
    // nullptr stands for no voice; the caller measures anyway.
    if (api::failed(device.CreateSoundBuffer(desc, buffer))) return nullptr;
    void* region = nullptr;
    uint32_t bytes = 0;
    // Only the first locked region is zeroed, and only when the lock gives one.
    if (!api::failed(buffer->Lock(0, kSilenceBytes, region, bytes, 0))) {
        if (region != nullptr) std::memset(region, 0, bytes);
        buffer->Unlock(region, bytes);
    }
    buffer->Play(0, 0, api::kPlayLooping);
    return buffer;
}

}  // namespace

ClockCheck ProbeDeviceClock(api::SoundSystem& system, const DeviceInfo& info) {
    std::unique_ptr<api::SoundDevice> device;
    if (api::failed(system.Create(&info.guid, device))) return {};
    OutputInfo output;
    // A failed GetOutputInfo does not stop the probe; only a successful answer of pacedByProgram
    // does.
    if (!api::failed(device->GetOutputInfo(output)) && output.pacedByProgram) {
        return {ClockCheck::Outcome::PacedByProgram, 0.0};
    }
    // Without a free voice the mixer runs all the same; the probe only plays nothing.
    const std::unique_ptr<api::SoundBuffer> silence = playSilence(*device);
    int64_t mixedBefore = 0;
    int64_t mixedAfter = 0;
    const Clock::time_point before = Clock::now();
    if (api::failed(device->GetMixedTime(mixedBefore))) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(kClockProbeMs));
    if (api::failed(device->GetMixedTime(mixedAfter))) return {};
    const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before);
    if (passed.count() <= 0) return {};
    // For example, a mixed-time rise of 600,000,000 while 300,000,000 ns pass gives 2.0, above
    // 1.5, so TooFast.
    const double speed =
        static_cast<double>(mixedAfter - mixedBefore) / static_cast<double>(passed.count());
    return {speed > kMaxClockSpeed ? ClockCheck::Outcome::TooFast : ClockCheck::Outcome::RealTime,
            speed};
}

}  // namespace loadprobe::sound
