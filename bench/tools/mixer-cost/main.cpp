// mixer-cost: what the software renderer costs the processor, per source configuration.
//
//   mixer-cost [--seconds N] [--repeats R]
//
// For 16 and 128 sources in each configuration the benchmark measures (flat 2D; 3D in
// software through HRTF; 3D deferred to the device's panning; 3D deferred with the EAX
// environment 25), the sources play in a loop for N seconds while the listener and the
// sources move every 50 ms, as the benchmark's motion does. The figure is the process CPU
// time per second of playback, all threads together; a row with no sources gives the
// renderer's own cost, which the other rows have taken away. Each row is measured R times
// (default 3); it shows the median and the lowest run, and the frames mixed per second, which
// confirm that the renderer kept real-time pace.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sound/api/SoundApi.h"
#include "sound/openal/OpenAlDevice.h"
#include "sound/openal/OpenAlSystem.h"

namespace {

namespace api = loadprobe::sound::api;
using loadprobe::sound::Guid;
using loadprobe::sound::openal::OpenAlDevice;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint32_t kOutputRate = 44100;
constexpr uint32_t kSourceRate = 22050;
constexpr uint32_t kSourceBytes = 262144;  // as long as the benchmark's own test signal
constexpr auto kMotionPeriod = 50ms;
constexpr auto kSettle = 300ms;
constexpr int32_t kEnvironment = 25;

struct Configuration {
    const char* name;
    uint32_t flags;  // 0: no sources at all
    Guid algorithm;
    bool eax;
};

const Configuration kBaseline{"no sources (baseline)", 0, api::kNullGuid, false};
const Configuration kConfigurations[] = {
    {"2D", 0x48080, api::kNullGuid, false},
    {"3D software, HRTF", 0x8098, api::kAlgorithmFullHrtf, false},
    {"3D deferred", 0x48090, api::kAlgorithmFullHrtf, false},
    {"3D deferred + EAX env 25", 0x48090, api::kAlgorithmFullHrtf, true},
};

void check(api::Result r, const char* what) {
    if (r == api::kOk) return;
    std::fprintf(stderr, "mixer-cost: %s failed: %08X\n", what, static_cast<uint32_t>(r));
    std::exit(1);
}

// A chord, so that every source has something to mix in every sample.
std::vector<uint8_t> signal() {
    std::vector<uint8_t> bytes(kSourceBytes);
    for (uint32_t i = 0; i < kSourceBytes / 2; ++i) {
        const double t = static_cast<double>(i) / kSourceRate;
        const double v = std::sin(2 * std::numbers::pi * 220 * t) +
                         0.5 * std::sin(2 * std::numbers::pi * 330 * t);
        const auto s = static_cast<int16_t>(6000.0 * v);
        std::memcpy(&bytes[2 * i], &s, 2);
    }
    return bytes;
}

Guid softwareRenderer(api::SoundSystem& system) {
    Guid last;
    check(system.Enumerate([&](const Guid* guid, const char*, const char*) {
        if (guid != nullptr) last = *guid;
        return true;
    }),
          "Enumerate");
    return last;
}

double processCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Source {
    std::unique_ptr<api::SoundBuffer> buffer;
    std::unique_ptr<api::Buffer3D> buffer3D;
};

class Scene {
public:
    Scene(api::SoundSystem& system, const Configuration& c, int count) : c_(c) {
        const Guid renderer = softwareRenderer(system);
        check(system.Create(&renderer, device_), "Create");
        check(device_->SetCooperativeLevel(0, api::kCooperativeExclusive), "SetCooperativeLevel");
        const bool is3D = (c.flags & api::kCtrl3D) != 0;
        api::BufferDesc pd;
        pd.flags = api::kPrimaryBuffer | (is3D ? api::kCtrl3D : 0);
        check(device_->CreateSoundBuffer(pd, primary_), "primary buffer");
        check(primary_->SetFormat(api::pcmFormat(kOutputRate, 16, 2)), "SetFormat");
        if (is3D) check(primary_->QueryListener(listener_), "listener");
        if (c.eax) makeEax();
        const std::vector<uint8_t> data = signal();
        for (int i = 0; i < count; ++i) addSource(data);
        for (Source& s : sources_) {
            check(s.buffer->SetVolume(-1000), "SetVolume");
            check(s.buffer->Play(0, 0, api::kPlayLooping), "Play");
        }
    }

    uint64_t renderedFrames() const {
        const auto* renderer = dynamic_cast<const OpenAlDevice*>(device_.get());
        return renderer != nullptr ? renderer->renderedFrames() : 0;
    }

    void move(std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        if (listener_) {
            const float a = unit(random);
            listener_->SetOrientation(std::sin(a), 0, -std::cos(a), 0, -1, 0, 0);
            listener_->SetPosition(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f,
                                   0);
        }
        const float x = 2 * unit(random) - 1, y = 2 * unit(random) - 1, z = 2 * unit(random) - 1;
        for (Source& s : sources_) {
            if (s.buffer3D) s.buffer3D->SetPosition(x, y, z, 0);
        }
    }

private:
    void makeEax() {
        const api::WaveFormat f = api::pcmFormat(8000, 8, 1);
        api::BufferDesc d;
        d.flags = api::kStatic | api::kCtrl3D;
        d.bufferBytes = 40;
        d.format = &f;
        check(device_->CreateSoundBuffer(d, probe_), "EAX probe buffer");
        check(probe_->QueryPropertySet(eax_), "property set");
    }

    void addSource(const std::vector<uint8_t>& data) {
        const api::WaveFormat f = api::pcmFormat(kSourceRate, 16, 1);
        api::BufferDesc d;
        d.flags = c_.flags;
        d.bufferBytes = kSourceBytes;
        d.format = &f;
        d.algorithm3D = c_.algorithm;
        Source s;
        check(device_->CreateSoundBuffer(d, s.buffer), "CreateSoundBuffer");
        void* region = nullptr;
        uint32_t bytes = 0;
        check(s.buffer->Lock(0, kSourceBytes, region, bytes, 0), "Lock");
        std::memcpy(region, data.data(), bytes);
        check(s.buffer->Unlock(region, bytes), "Unlock");
        if (c_.flags & api::kCtrl3D) {
            check(s.buffer->QueryBuffer3D(s.buffer3D), "3D interface");
            s.buffer3D->SetMinDistance(0.5f, 0);
            s.buffer3D->SetPosition(0.3f * (sources_.size() % 7) - 1, 0.5f, 0.2f, 0);
        }
        if (c_.eax) {
            check(eax_->Set(api::kEax2Listener, api::kEax2EnvironmentId, nullptr, 0, &kEnvironment,
                            4),
                  "EAX environment");
        }
        sources_.push_back(std::move(s));
    }

    Configuration c_;
    std::unique_ptr<api::SoundDevice> device_;
    std::unique_ptr<api::SoundBuffer> primary_;
    std::unique_ptr<api::Listener3D> listener_;
    std::unique_ptr<api::SoundBuffer> probe_;
    std::unique_ptr<api::PropertySet> eax_;
    std::vector<Source> sources_;
};

struct Run {
    double cpu = 0;     // CPU seconds per second of playback
    double frames = 0;  // frames mixed per second of playback
};

Run measure(api::SoundSystem& system, const Configuration& c, int count, double seconds) {
    Scene scene(system, c, count);
    std::mt19937 random(1);
    std::this_thread::sleep_for(kSettle);
    const double cpuStart = processCpuSeconds();
    const uint64_t framesStart = scene.renderedFrames();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (Clock::time_point next = start + kMotionPeriod; next < end; next += kMotionPeriod) {
        scene.move(random);
        std::this_thread::sleep_until(next);
    }
    std::this_thread::sleep_until(end);
    const double cpu = processCpuSeconds() - cpuStart;
    const double frames = static_cast<double>(scene.renderedFrames() - framesStart);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {cpu / wall, frames / wall};
}

// This machine's processor time per unit of work varies between runs (shared hosts), and
// interference only ever adds to it: the lowest run is the closest to the mixer's own cost.
struct Figure {
    double median = 0;
    double lowest = 0;
    double frames = 0;
};

Figure repeated(api::SoundSystem& system, const Configuration& c, int count, double seconds,
                int repeats) {
    std::vector<Run> runs;
    for (int i = 0; i < repeats; ++i) runs.push_back(measure(system, c, count, seconds));
    std::ranges::sort(runs, {}, &Run::cpu);
    return {runs[runs.size() / 2].cpu, runs.front().cpu, runs[runs.size() / 2].frames};
}

void printHeader() {
    std::printf("%-26s %7s %12s %12s %14s %10s\n", "configuration", "sources", "median ms/s",
                "lowest ms/s", "lowest - base", "frames/s");
}

void printRow(const char* name, int count, Figure f, const Figure* baseline) {
    std::printf("%-26s %7d %12.1f %12.1f", name, count, 1000 * f.median, 1000 * f.lowest);
    if (baseline != nullptr) {
        std::printf(" %14.1f", 1000 * (f.lowest - baseline->lowest));
    } else {
        std::printf(" %14s", "-");
    }
    std::printf(" %10.0f\n", f.frames);
    std::fflush(stdout);
}

void usage() {
    std::printf(
        "usage: mixer-cost [--seconds N] [--repeats R]\n"
        "  Plays 16 and 128 sources on the software renderer in each source configuration\n"
        "  for N seconds (default 5), R times (default 3), and prints the process CPU time\n"
        "  per second of playback (median and lowest run), the lowest less that of a run\n"
        "  without sources, and the frames the renderer mixed per second.\n");
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5.0;
    int repeats = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            if (seconds > 0) continue;
        }
        if (arg == "--repeats" && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
            if (repeats > 0) continue;
        }
        usage();
        return 2;
    }

    auto system = loadprobe::sound::openal::makeOpenAlSoundSystem();
    std::printf(
        "Software renderer, %u Hz stereo 16-bit output; sources 16-bit mono %u Hz;\n"
        "%.1f s of playback per run, %d runs per row, motion every 50 ms.\n\n",
        kOutputRate, kSourceRate, seconds, repeats);
    printHeader();
    const Figure baseline = repeated(*system, kBaseline, 0, seconds, repeats);
    printRow(kBaseline.name, 0, baseline, nullptr);
    for (const int count : {16, 128}) {
        for (const Configuration& c : kConfigurations) {
            printRow(c.name, count, repeated(*system, c, count, seconds, repeats), &baseline);
        }
    }
    return 0;
}
