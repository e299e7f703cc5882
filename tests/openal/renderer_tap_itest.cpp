// The software renderer's tap on the real backend: every frame mixed reaches it as 16-bit
// stereo whatever the output format, a renderer opened on demand mixes only when asked, and
// the program-wide tap reaches the renderers opened after it is set.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "SceneSupport.h"
#include "sound/openal/DeviceGuid.h"
#include "sound/openal/OpenAlSystem.h"
#include "sound/openal/RendererTap.h"

namespace loadprobe::sound::openal::test {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds; the bound only keeps a broken renderer from hanging.
template <typename Condition>
bool eventually(Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// An on-demand renderer in one output format, playing noise from a 3D source on the left.
struct LeftSourceOnDemand {
    explicit LeftSourceOnDemand(const api::WaveFormat& output,
                                std::shared_ptr<api::OutputTap> tap = nullptr) {
        require(openSoftwareRenderer(device, {.onDemand = true, .tap = std::move(tap)}), "open");
        renderer = dynamic_cast<OpenAlDevice*>(device.get());
        api::BufferDesc d;
        d.flags = api::kPrimaryBuffer | api::kCtrl3D;
        require(device->CreateSoundBuffer(d, primary), "primary");
        require(primary->SetFormat(output), "format");
        const api::WaveFormat format = pcmFormat(44100);
        require(device->CreateSoundBuffer(sourceDesc(kDeferred3D, format, 88200), source),
                "source");
        require(fill(*source, noiseBytes(44100)), "fill");
        require(source->QueryBuffer3D(source3D), "3D");
        require(source3D->SetPosition(-1, 0, 0, api::kApplyImmediate), "position");
        require(source->Play(0, 0, api::kPlayLooping), "play");
    }

    std::unique_ptr<api::SoundDevice> device;
    OpenAlDevice* renderer = nullptr;
    std::unique_ptr<api::SoundBuffer> primary;
    std::unique_ptr<api::SoundBuffer> source;
    std::unique_ptr<api::Buffer3D> source3D;
};

// 3000 frames are two whole periods and a part; the tap hears them all, in order, at the
// rate mixed. 8-bit output comes on the 16-bit scale (steps of 256) and as loud as 16-bit
// output; mono output is heard the same on both sides.
TEST(RendererTap, HearsEveryFrameAsSixteenBitStereoWhateverTheOutputFormat) {
    struct Case {
        uint32_t rate;
        uint16_t bits;
        uint16_t channels;
    };
    constexpr uint64_t kFrames = 3000;
    double reference = 0;  // energy of 16-bit stereo at 44100 Hz, the first case
    for (const Case c :
         {Case{44100, 16, 2}, Case{44100, 8, 2}, Case{22050, 16, 1}, Case{44100, 8, 1}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.bits) + " bits, " +
                     std::to_string(c.channels) + " channels");
        const auto heard = std::make_shared<Collector>();
        LeftSourceOnDemand scene(pcmFormat(c.rate, c.bits, c.channels), heard);
        ASSERT_EQ(scene.renderer->renderFrames(kFrames), kFrames);
        EXPECT_EQ(heard->periods(), 3u);
        const Stereo out = heard->take();
        EXPECT_EQ(out.rate, c.rate);
        ASSERT_EQ(out.frames(), kFrames);
        const Energy e = energyOf(out.cut(0.01, 1.0));
        if (c.channels == 2) {
            EXPECT_GT(e.balanceDb(), 20.0) << "the left source, left";
            if (reference == 0) reference = e.total();
            EXPECT_NEAR(e.total() / reference, 1.0, 0.05);
        }
        size_t mismatched = 0, offScale = 0;
        for (size_t f = 0; f < out.frames(); ++f) {
            mismatched += out.samples[2 * f] != out.samples[2 * f + 1];
            offScale += c.bits == 8 && (out.samples[2 * f] % 256 != 0);
        }
        if (c.channels == 1) {
            EXPECT_EQ(mismatched, 0u) << "mono is the same on both sides";
        }
        EXPECT_EQ(offScale, 0u);
    }
}

// The tap follows a change of format while the renderer is open, and hears the rate really
// mixed.
TEST(RendererTap, HearsTheNewRateAfterTheFormatChanges) {
    const auto heard = std::make_shared<Collector>();
    LeftSourceOnDemand scene(pcmFormat(44100, 16, 2), heard);
    scene.renderer->renderFrames(100);
    EXPECT_EQ(heard->take().rate, 44100u);
    ASSERT_EQ(scene.primary->SetFormat(pcmFormat(32000, 8, 1)), api::kOk);
    scene.renderer->renderFrames(2048);
    const Stereo out = heard->take();
    EXPECT_EQ(out.rate, 32000u);
    EXPECT_EQ(out.frames(), 2048u);
}

TEST(RendererTap, ARendererOpenedOnDemandMixesOnlyWhenAsked) {
    LeftSourceOnDemand onDemand(pcmFormat(44100, 16, 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(onDemand.renderer->renderedFrames(), 0u);
    EXPECT_EQ(onDemand.renderer->renderFrames(2500), 2500u);
    EXPECT_EQ(onDemand.renderer->renderedFrames(), 2500u);
    EXPECT_GT(onDemand.renderer->outputPeak(), 1000u);

    std::unique_ptr<api::SoundDevice> realTime;
    ASSERT_EQ(openSoftwareRenderer(realTime), api::kOk);
    auto& renderer = dynamic_cast<OpenAlDevice&>(*realTime);
    EXPECT_EQ(renderer.renderFrames(2500), 0u) << "its own thread mixes it";
    EXPECT_TRUE(eventually([&] { return renderer.renderedFrames() > 0; }));
}

// Counts what one renderer handed on.
class Counter final : public api::OutputTap {
public:
    void mixed(std::span<const int16_t> frames, uint32_t) noexcept override {
        frames_ += frames.size() / 2;
    }
    uint64_t frames() const { return frames_.load(); }

private:
    std::atomic<uint64_t> frames_{0};
};

class ProgramWideTap : public ::testing::Test {
protected:
    ~ProgramWideTap() override { tapSoftwareRenderer(nullptr); }

    static std::unique_ptr<api::SoundDevice> onDemand(std::shared_ptr<api::OutputTap> tap = {}) {
        std::unique_ptr<api::SoundDevice> device;
        EXPECT_EQ(openSoftwareRenderer(device, {.onDemand = true, .tap = std::move(tap)}),
                  api::kOk);
        return device;
    }
    static uint64_t render(api::SoundDevice& device, uint64_t frames) {
        return dynamic_cast<OpenAlDevice&>(device).renderFrames(frames);
    }
};

TEST_F(ProgramWideTap, ReachesTheRenderersOpenedWhileItIsSet) {
    const auto tap = std::make_shared<Counter>();
    const auto before = onDemand();
    tapSoftwareRenderer(tap);
    const auto during = onDemand();
    const auto own = std::make_shared<Counter>();
    const auto withItsOwn = onDemand(own);
    tapSoftwareRenderer(nullptr);
    const auto after = onDemand();

    render(*before, 100);
    EXPECT_EQ(tap->frames(), 0u) << "opened before the tap was set";
    render(*during, 200);
    EXPECT_EQ(tap->frames(), 200u);
    render(*withItsOwn, 300);
    EXPECT_EQ(tap->frames(), 200u) << "a tap of its own comes first";
    EXPECT_EQ(own->frames(), 300u);
    render(*after, 400);
    EXPECT_EQ(tap->frames(), 200u) << "opened after the tap was taken away";
    render(*during, 500);
    EXPECT_EQ(tap->frames(), 700u) << "a renderer keeps the tap it was opened with";
}

// The way loadprobe-cli records: the program-wide tap, and the renderer opened from the
// device list in real time.
TEST_F(ProgramWideTap, HearsTheRendererOpenedFromTheDeviceList) {
    const auto tap = std::make_shared<Counter>();
    tapSoftwareRenderer(tap);
    auto system = makeOpenAlSoundSystem();
    const Guid renderer = softwareRendererGuid();
    std::unique_ptr<api::SoundDevice> device;
    ASSERT_EQ(system->Create(&renderer, device), api::kOk);
    EXPECT_TRUE(eventually([&] { return tap->frames() >= 4096; }));
    device.reset();
    const uint64_t heard = tap->frames();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(tap->frames(), heard) << "nothing after the device is released";
}

// The renderer's own entry opens it; the default entry does where the list has no playback
// device, as its name then says.
TEST(RendererEntry, IsTheEntryThatOpensTheSoftwareRenderer) {
    auto system = makeOpenAlSoundSystem();
    std::string defaultName;
    int entries = 0;
    ASSERT_EQ(system->Enumerate([&](const Guid* guid, const char* description, const char*) {
        const std::string name = description;
        if (guid == nullptr) {
            defaultName = name;
        } else {
            EXPECT_EQ(isSoftwareRendererEntry(guid), name == "Software renderer (no output)")
                << name;
        }
        ++entries;
        return true;
    }),
              api::kOk);
    ASSERT_GE(entries, 2);
    const bool defaultIsRenderer = defaultName == "Software renderer (no output)";
    EXPECT_EQ(isSoftwareRendererEntry(nullptr), defaultIsRenderer) << defaultName;
    EXPECT_EQ(isSoftwareRendererEntry(&api::kNullGuid), defaultIsRenderer);
    const Guid renderer = softwareRendererGuid();
    EXPECT_TRUE(isSoftwareRendererEntry(&renderer));
    const Guid other = guidForPlaybackDevice("no such device");
    EXPECT_FALSE(isSoftwareRendererEntry(&other));
}

}  // namespace
}  // namespace loadprobe::sound::openal::test
