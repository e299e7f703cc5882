// Whole devices made and torn down again and again, and used from several threads at once:
// the sanitizer builds watch these for leaks and races.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "OpenAlTestSupport.h"
#include "sound/openal/OpenAlSystem.h"

namespace loadprobe::sound::openal::test {
namespace {

struct PlayingSet {
    std::unique_ptr<api::SoundDevice> device;
    std::unique_ptr<api::SoundBuffer> primary;
    std::unique_ptr<api::Listener3D> listener;
    std::vector<std::unique_ptr<api::SoundBuffer>> buffers;
    std::vector<std::unique_ptr<api::Buffer3D>> buffers3D;
};

// A renderer with a listener and 3D sources of the given kind, all playing.
void startPlaying(PlayingSet& set, api::SoundSystem& system, const SourceKind& kind, int count) {
    Guid renderer;
    system.Enumerate([&](const Guid* guid, const char*, const char*) {
        if (guid != nullptr) renderer = *guid;
        return true;
    });
    ASSERT_EQ(system.Create(&renderer, set.device), api::kOk);
    api::BufferDesc pd;
    pd.flags = api::kPrimaryBuffer | api::kCtrl3D;
    ASSERT_EQ(set.device->CreateSoundBuffer(pd, set.primary), api::kOk);
    ASSERT_EQ(set.primary->SetFormat(pcmFormat(44100, 16, 2)), api::kOk);
    ASSERT_EQ(set.primary->QueryListener(set.listener), api::kOk);
    const api::WaveFormat format = pcmFormat(22050);
    const std::vector<uint8_t> tone = toneBytes(4410, 22050);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<api::SoundBuffer> b;
        ASSERT_EQ(set.device->CreateSoundBuffer(sourceDesc(kind, format, 4410), b), api::kOk);
        ASSERT_EQ(fill(*b, tone), api::kOk);
        std::unique_ptr<api::Buffer3D> b3;
        ASSERT_EQ(b->QueryBuffer3D(b3), api::kOk);
        ASSERT_EQ(b->Play(0, 0, api::kPlayLooping), api::kOk);
        set.buffers.push_back(std::move(b));
        set.buffers3D.push_back(std::move(b3));
    }
}

TEST(Lifecycle, SystemsAndDevicesComeAndGoCleanly) {
    for (int round = 0; round < 8; ++round) {
        auto system = makeOpenAlSoundSystem();
        PlayingSet set;
        startPlaying(set, *system, round % 2 ? kSoftware3D : kDeferred3D, 8);
        std::unique_ptr<api::PropertySet> eax;
        ASSERT_EQ(set.buffers.front()->QueryPropertySet(eax), api::kOk);
        const int32_t environment = round;
        EXPECT_EQ(eax->Set(api::kEax2Listener, 11, nullptr, 0, &environment, 4), api::kOk);
        // Released in a different order each round.
        if (round % 3 == 0) set.device.reset();
        if (round % 3 == 1) set.primary.reset();
    }
}

// The motion thread of the layer moves the listener and the sources while the main thread
// creates, queries and releases other buffers of the same device.
TEST(Lifecycle, MotionOnOneThreadWhileAnotherCreatesAndReleases) {
    auto system = makeOpenAlSoundSystem();
    PlayingSet set;
    startPlaying(set, *system, kSoftware3D, 16);
    std::atomic<bool> done{false};
    std::thread motion([&] {
        for (int step = 0; !done.load(); ++step) {
            set.listener->SetOrientation(0.01f * step, 0, -1, 0, -1, 0, 0);
            set.listener->SetPosition(0.0f, 0.01f * step, 0.0f, 0);
            for (auto& b3 : set.buffers3D) b3->SetPosition(0.5f, -0.5f, 0.01f * step, 0);
            std::this_thread::yield();
        }
    });
    const api::WaveFormat format = pcmFormat(11025);
    for (int i = 0; i < 40; ++i) {
        std::unique_ptr<api::SoundBuffer> b;
        ASSERT_EQ(set.device->CreateSoundBuffer(
                      sourceDesc(i % 2 ? kDeferred3D : kSoftware3D, format, 2205), b),
                  api::kOk);
        ASSERT_EQ(b->Play(0, 0, 0), api::kOk);
        uint32_t status = 0;
        set.buffers.front()->GetStatus(status);
        EXPECT_TRUE(status & api::kStatusPlaying);
    }
    done = true;
    motion.join();
}

// Two renderers, each driven from its own thread: each call must reach its own context.
TEST(Lifecycle, TwoDevicesOnTwoThreads) {
    auto system = makeOpenAlSoundSystem();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            PlayingSet set;
            startPlaying(set, *system, t ? kDeferred3D : kSoftware3D, 4);
            for (int step = 0; step < 200; ++step) {
                if (set.listener->SetPosition(0, 0, 0.01f * step, 0) != api::kOk) ++failures;
                uint32_t status = 0;
                if (set.buffers[step % 4]->GetStatus(status) != api::kOk ||
                    !(status & api::kStatusPlaying)) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace loadprobe::sound::openal::test
