// The host's beep: a sine tone through the default OpenAL output.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "sound/openal/AlCommon.h"
#include "sound/openal/AlError.h"
#include "sound/openal/AlHandles.h"
#include "sound/openal/BoundedCall.h"
#include "sound/openal/OpenAlSystem.h"

namespace loadprobe::sound::openal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr ALsizei kToneRate = 44100;
constexpr double kAmplitude = 0.5 * 32767.0;
// OpenAL mixes ahead of the speaker; the wait for the end of the tone is bounded by this.
constexpr auto kDrainLimit = std::chrono::milliseconds(250);

// Short ramps at both ends keep the tone from clicking.
std::vector<int16_t> sineSamples(uint32_t frequencyHz, uint32_t durationMs) {
    const size_t count = size_t{kToneRate} * durationMs / 1000;
    const size_t ramp = std::min(count / 4, size_t{kToneRate} / 1000);
    std::vector<int16_t> samples(count);
    const double step = 2.0 * std::numbers::pi * frequencyHz / kToneRate;
    for (size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (ramp > 0 && i < ramp) gain = static_cast<double>(i) / ramp;
        if (ramp > 0 && count - 1 - i < ramp) gain = static_cast<double>(count - 1 - i) / ramp;
        samples[i] = static_cast<int16_t>(std::lround(kAmplitude * gain * std::sin(step * i)));
    }
    return samples;
}

struct OpenedOutput {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

// Opening the default output and starting its stream both wait on its sound server.
OpenedOutput openDefaultOutput() {
    OpenedOutput opened;
    opened.device = alcOpenDevice(nullptr);
    if (opened.device != nullptr) opened.context = alcCreateContext(opened.device, nullptr);
    return opened;
}

// The default output with one source playing one buffer; empty when no output opens, in time
// or at all. Once a sound server stopped answering the program, no output is tried.
class ToneOutput {
public:
    explicit ToneOutput(const std::vector<int16_t>& samples) {
        if (callAbandoned()) return;
        AlLock lock(nullptr);
        const std::optional<OpenedOutput> opened =
            boundedCall<OpenedOutput>(openDefaultOutput, soundCallBound());
        if (!opened) return;
        device_.reset(opened->device);
        context_.reset(opened->context);
        if (!device_) {
            alcFailure(nullptr, "alcOpenDevice");
            return;
        }
        if (!context_) {
            alcFailure(device_.get(), "alcCreateContext");
            return;
        }
        AlLock::use(context_.get());
        alGenSources(1, &source_);
        alGenBuffers(1, &buffer_);
        alBufferData(buffer_, AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(int16_t)), kToneRate);
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
        alSourcePlay(source_);
    }

    ~ToneOutput() {
        AlLock lock(context_.get());
        if (context_) {
            alSourceStop(source_);
            alDeleteSources(1, &source_);
            alDeleteBuffers(1, &buffer_);
        }
        ALCcontext* context = context_.release();
        ALCdevice* device = device_.release();
        if (device != nullptr) {
            runBounded([context, device] { closePlayback(context, device); }, soundCallBound());
        }
    }

    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

    bool playing() const {
        if (!context_) return false;
        AlLock lock(context_.get());
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

private:
    DeviceHandle device_;
    ContextHandle context_;
    ALuint source_ = 0;
    ALuint buffer_ = 0;
};

}  // namespace

// Blocks for the tone's length also when it cannot be heard, so that the caller's timing does
// not depend on the machine having a sound card.
void playTone(uint32_t frequencyHz, uint32_t durationMs) {
    if (durationMs == 0) return;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(durationMs);
    const bool audible = frequencyHz > 0 && frequencyHz < kToneRate / 2;
    if (!audible) {
        std::this_thread::sleep_until(end);
        return;
    }
    const ToneOutput output(sineSamples(frequencyHz, durationMs));
    std::this_thread::sleep_until(end);
    while (output.playing() && Clock::now() < end + kDrainLimit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace loadprobe::sound::openal
