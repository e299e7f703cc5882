#pragma once

// Listening to the software renderer: a tap that keeps what was mixed, measures of a stereo
// recording (energy per channel, balance, brightness), and a scene of sources played through
// the real backend on a renderer that mixes on demand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "OpenAlTestSupport.h"
#include "sound/api/OutputTap.h"
#include "sound/openal/OpenAlDevice.h"

namespace loadprobe::sound::openal::test {

// Interleaved 16-bit stereo at one rate.
struct Stereo {
    std::vector<int16_t> samples;
    uint32_t rate = 0;

    size_t frames() const { return samples.size() / 2; }
    size_t frameAt(double seconds) const {
        return std::min(frames(), static_cast<size_t>(std::llround(seconds * rate)));
    }
    // The frames from one time to another, in seconds from the start.
    Stereo cut(double from, double to) const {
        const size_t first = frameAt(from), last = std::max(first, frameAt(to));
        return {{samples.begin() + static_cast<std::ptrdiff_t>(2 * first),
                 samples.begin() + static_cast<std::ptrdiff_t>(2 * last)},
                rate};
    }
};

// Keeps every period the renderer hands on; the rate of the last one.
class Collector final : public api::OutputTap {
public:
    void mixed(std::span<const int16_t> frames, uint32_t rate) noexcept override {
        std::lock_guard lock(mutex_);
        heard_.samples.insert(heard_.samples.end(), frames.begin(), frames.end());
        heard_.rate = rate;
        ++periods_;
    }
    // What was heard since the last take.
    Stereo take() {
        std::lock_guard lock(mutex_);
        Stereo out = std::move(heard_);
        heard_ = Stereo{{}, out.rate};
        return out;
    }
    double secondsHeard() const {
        std::lock_guard lock(mutex_);
        return heard_.rate == 0 ? 0.0 : static_cast<double>(heard_.frames()) / heard_.rate;
    }
    size_t periods() const {
        std::lock_guard lock(mutex_);
        return periods_;
    }

private:
    mutable std::mutex mutex_;
    Stereo heard_;
    size_t periods_ = 0;
};

// Mean square per channel, on the 16-bit scale.
struct Energy {
    double left = 0;
    double right = 0;

    double total() const { return left + right; }
    // Left over right, in decibels.
    double balanceDb() const { return 10.0 * std::log10(left / right); }
};

inline Energy energyOf(const Stereo& s) {
    Energy e;
    for (size_t f = 0; f < s.frames(); ++f) {
        e.left += static_cast<double>(s.samples[2 * f]) * s.samples[2 * f];
        e.right += static_cast<double>(s.samples[2 * f + 1]) * s.samples[2 * f + 1];
    }
    const double n = std::max<double>(1.0, static_cast<double>(s.frames()));
    return {e.left / n, e.right / n};
}

// How bright the sound is: the energy of the first difference (a high-pass) over the energy,
// both channels together. White noise gives 2; a low-passed sound less.
inline double brightnessOf(const Stereo& s) {
    double all = 0, high = 0;
    for (size_t f = 1; f < s.frames(); ++f) {
        for (size_t c = 0; c < 2; ++c) {
            const double now = s.samples[2 * f + c], before = s.samples[2 * (f - 1) + c];
            all += now * now;
            high += (now - before) * (now - before);
        }
    }
    return all > 0 ? high / all : 0.0;
}

// How far apart two recordings of the same scene are: the energy of their difference over
// the energy of the first, sample by sample.
inline double differenceOf(const Stereo& a, const Stereo& b) {
    const size_t n = std::min(a.samples.size(), b.samples.size());
    double base = 0, diff = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a.samples[i], y = b.samples[i];
        base += x * x;
        diff += (x - y) * (x - y);
    }
    return base > 0 ? diff / base : 0.0;
}

// 16-bit mono noise, the same for every seed: every frequency at once, so that a filter shows.
inline std::vector<uint8_t> noiseBytes(uint32_t frames, uint32_t seed = 17) {
    std::minstd_rand random(seed);
    std::vector<uint8_t> out(size_t{frames} * 2);
    for (size_t i = 0; i < out.size(); i += 2) {
        const auto s = static_cast<int16_t>(static_cast<int32_t>(random() % 16001) - 8000);
        out[i] = static_cast<uint8_t>(s & 0xFF);
        out[i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    return out;
}

// How the device layer sets up a device for one of its modes.
struct Mode {
    const char* name;
    SourceKind kind;
    bool eaxEnvironment;  // the listener environment 25, as the layer sets it for 3D + EAX
};
inline const Mode k2D{"2D", kFlat, false};
inline const Mode k3DSoftware{"3D software", kSoftware3D, false};
inline const Mode k3DHardware{"3D hardware", kDeferred3D, false};
inline const Mode k3DEax{"3D + EAX", kDeferred3D, true};

struct Point {
    float x, y, z;
};

inline void require(api::Result result, const std::string& what) {
    if (result != api::kOk) {
        throw std::runtime_error(what + " failed with " + std::to_string(result));
    }
}

// One device prepared as the layer prepares it for a mode, with a 3D listener even for 2D
// (so that a test can move it), mixed only when render asks. Throws where a call fails.
class Scene {
public:
    static constexpr uint32_t kSignalRate = 44100;
    static constexpr int32_t kSourceVolume = -1000;
    static constexpr float kSourceMinDistance = 0.5f;

    explicit Scene(const Mode& mode, uint32_t primaryRate = 44100) : mode_(mode) {
        require(openSoftwareRenderer(device_, RendererOptions{.onDemand = true, .tap = heard_}),
                "open");
        renderer_ = dynamic_cast<OpenAlDevice*>(device_.get());
        if (renderer_ == nullptr) throw std::runtime_error("not the OpenAL backend");
        api::BufferDesc d;
        d.flags = api::kPrimaryBuffer | api::kCtrl3D;
        require(device_->CreateSoundBuffer(d, primary_), "primary");
        require(primary_->SetFormat(pcmFormat(primaryRate, 16, 2)), "primary format");
        require(primary_->QueryListener(listener_), "listener");
        if (mode.eaxEnvironment) makeEaxProbe();
    }

    // A source of the mode's kind playing noise in a loop, where given (3D kinds only).
    void play(Point at, uint32_t seed = 17) {
        const api::WaveFormat format = pcmFormat(kSignalRate);
        Voice v;
        require(
            device_->CreateSoundBuffer(sourceDesc(mode_.kind, format, kSignalRate * 2), v.buffer),
            "source");
        require(fill(*v.buffer, noiseBytes(kSignalRate, seed)), "fill");
        if (mode_.kind.flags & api::kCtrl3D) {
            require(v.buffer->QueryBuffer3D(v.buffer3D), "3D interface");
            require(v.buffer3D->SetMinDistance(kSourceMinDistance, api::kApplyImmediate),
                    "min distance");
            require(v.buffer3D->SetPosition(at.x, at.y, at.z, api::kApplyImmediate), "position");
        }
        if (mode_.eaxEnvironment) {
            const int32_t environment = 25;
            require(eax_->Set(api::kEax2Listener, api::kEax2EnvironmentId, nullptr, 0, &environment,
                              sizeof environment),
                    "environment");
        }
        require(v.buffer->SetVolume(kSourceVolume), "volume");
        require(v.buffer->Play(0, 0, api::kPlayLooping), "play");
        voices_.push_back(std::move(v));
    }
    void move(Point at, size_t voice = 0) {
        require(voices_.at(voice).buffer3D->SetPosition(at.x, at.y, at.z, api::kApplyImmediate),
                "position");
    }
    void stop(size_t voice = 0) { require(voices_.at(voice).buffer->Stop(), "stop"); }

    api::Listener3D& listener() { return *listener_; }
    OpenAlDevice& renderer() { return *renderer_; }

    // Mixes that long now and answers what was mixed.
    Stereo render(double seconds) {
        const auto frames = static_cast<uint64_t>(std::llround(seconds * renderer_->mixingRate()));
        if (renderer_->renderFrames(frames) != frames) throw std::runtime_error("render");
        played_ += static_cast<double>(frames) / renderer_->mixingRate();
        return heard_->take();
    }
    // Mixes on to the given time after the start of the sources' next loop (each source plays
    // one second of noise in a loop), then that long: what two such calls answer comes from
    // the same stretch of the signal.
    Stereo renderFromLoop(double after, double seconds) {
        const double next = std::ceil(played_ - after + 1e-6) + after;
        if (next > played_) render(next - played_);
        return render(seconds);
    }
    const Collector& heard() const { return *heard_; }

private:
    struct Voice {
        std::unique_ptr<api::SoundBuffer> buffer;
        std::unique_ptr<api::Buffer3D> buffer3D;
    };

    // The layer's EAX probe buffer, whose property set carries the listener environment.
    void makeEaxProbe() {
        const api::WaveFormat probeFormat = pcmFormat(8000, 8);
        api::BufferDesc d;
        d.flags = api::kStatic | api::kCtrl3D;
        d.bufferBytes = 40;
        d.format = &probeFormat;
        require(device_->CreateSoundBuffer(d, eaxProbe_), "EAX probe buffer");
        require(eaxProbe_->QueryPropertySet(eax_), "EAX property set");
    }

    Mode mode_;
    std::shared_ptr<Collector> heard_ = std::make_shared<Collector>();
    // Released in the layer's order: sources, EAX probe, listener, primary, device.
    std::unique_ptr<api::SoundDevice> device_;
    OpenAlDevice* renderer_ = nullptr;
    std::unique_ptr<api::SoundBuffer> primary_;
    std::unique_ptr<api::Listener3D> listener_;
    std::unique_ptr<api::SoundBuffer> eaxProbe_;
    std::unique_ptr<api::PropertySet> eax_;
    std::vector<Voice> voices_;
    double played_ = 0;  // seconds mixed since the start
};

}  // namespace loadprobe::sound::openal::test
