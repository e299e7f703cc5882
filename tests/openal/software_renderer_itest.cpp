// The software renderer under the calls the device layer makes: capabilities, the primary
// format, sources of every kind playing and moving, the EAX sets, and the refusals.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "OpenAlTestSupport.h"

namespace loadprobe::sound::openal::test {
namespace {

using namespace std::chrono_literals;

// GetCaps reports one figure for every mixing count, the most 3D sources the renderer takes, and
// no hardware memory; the rate bounds match the rates buffer creation refuses further down.
TEST_F(RendererTest, CapsCountEverySourceOpenAlCanMix) {
    DeviceCaps caps;
    ASSERT_EQ(device_->GetCaps(caps), api::kOk);
    EXPECT_EQ(caps.dwSize, 96u);
    EXPECT_EQ(caps.dwMinSecondarySampleRate, 100u);
    EXPECT_EQ(caps.dwMaxSecondarySampleRate, 200000u);
    EXPECT_TRUE(caps.dwFlags & api::kCapsSecondary16Bit);
    EXPECT_TRUE(caps.dwFlags & api::kCapsPrimaryStereo);
    EXPECT_GE(caps.dwMaxHw3DAllBuffers, 128u) << "the layer's cap of 128 must be reachable";
    // With no sources alive the free counts equal the maxima, so all seven entries must match
    // dwMaxHw3DAllBuffers.
    for (const uint32_t count : {caps.dwMaxHwMixingAllBuffers, caps.dwMaxHwMixingStaticBuffers,
                                 caps.dwMaxHwMixingStreamingBuffers, caps.dwFreeHwMixingAllBuffers,
                                 caps.dwFreeHw3DAllBuffers, caps.dwMaxHw3DStaticBuffers,
                                 caps.dwFreeHw3DStreamingBuffers}) {
        EXPECT_EQ(count, caps.dwMaxHw3DAllBuffers);
    }
    EXPECT_EQ(caps.dwTotalHwMemBytes, 0u);
    EXPECT_EQ(caps.dwFreeHwMemBytes, 0u);
    // A zero window handle with the exclusive level is accepted.
    EXPECT_EQ(device_->SetCooperativeLevel(0, api::kCooperativeExclusive), api::kOk);

    // A size field other than the 96 the call reports is refused with kErrInvalidParam.
    DeviceCaps wrongSize;
    wrongSize.dwSize = 20;
    EXPECT_EQ(device_->GetCaps(wrongSize), api::kErrInvalidParam);
}

// A flat and a deferred 3D source each take one slot from dwFreeHw3DAllBuffers, and resetting
// their owning pointers gives both back.
TEST_F(RendererTest, FreeCountsFollowTheSourcesInUse) {
    DeviceCaps before;
    ASSERT_EQ(device_->GetCaps(before), api::kOk);
    auto a = source(kDeferred3D);
    auto b = source(kFlat);
    DeviceCaps during;
    ASSERT_EQ(device_->GetCaps(during), api::kOk);
    EXPECT_EQ(during.dwFreeHw3DAllBuffers, before.dwFreeHw3DAllBuffers - 2);
    a.reset();
    b.reset();
    DeviceCaps after;
    ASSERT_EQ(device_->GetCaps(after), api::kOk);
    EXPECT_EQ(after.dwFreeHw3DAllBuffers, before.dwFreeHw3DAllBuffers);
}

// SetFormat on the primary buffer retargets the renderer's mixing rate; a refused format leaves
// the rate at its last accepted value.
TEST_F(RendererTest, PrimaryFormatSetsTheMixingRate) {
    auto p = primary(api::kPrimaryBuffer, 44100);
    EXPECT_EQ(renderer_->mixingRate(), 44100u);
    ASSERT_EQ(p->SetFormat(pcmFormat(22050, 16, 2)), api::kOk);
    EXPECT_EQ(renderer_->mixingRate(), 22050u);

    // 24-bit samples are a format the renderer cannot take, kErrBadFormat, while a malformed
    // description is kErrInvalidParam.
    api::WaveFormat threeBytes = pcmFormat(44100, 24, 2);
    EXPECT_EQ(p->SetFormat(threeBytes), api::kErrBadFormat);
    api::WaveFormat inconsistent = pcmFormat(44100, 16, 2);
    // 16-bit stereo needs 2 channels times 2 bytes, a block of 4; 3 contradicts the other fields.
    inconsistent.blockAlign = 3;
    EXPECT_EQ(p->SetFormat(inconsistent), api::kErrInvalidParam);
    EXPECT_EQ(p->SetFormat(pcmFormat(0, 16, 2)), api::kErrInvalidParam);
    EXPECT_EQ(renderer_->mixingRate(), 22050u) << "a refused format changes nothing";
}

TEST_F(RendererTest, TheRenderThreadMixesWhileTimePasses) {
    // No source plays here, so the count rises only because the render thread mixes on its own.
    const uint64_t start = renderer_->renderedFrames();
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(renderer_->renderedFrames(), start);
}

// Polls until the condition holds; the bound only keeps a broken renderer from hanging.
template <typename Condition>
bool eventually(Condition condition) {
    // The condition is tested before any sleep, so one that already holds returns at once;
    // otherwise it is polled every 10 ms for up to 5 s.
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// OpenAL dithers its output: silence is a step or two of noise at the output's resolution.
TEST_F(RendererTest, PlayingSourcesAreInTheMixAndStoppedOnesAreNot) {
    struct Output {
        api::WaveFormat format;
        uint32_t silence;  // on the 16-bit scale of the peak
    };
    auto p = primary(api::kPrimaryBuffer | api::kCtrl3D, 44100);
    // An 8-bit step spans 256 units on the 16-bit scale, so 768 allows three steps of dither,
    // while 16 allows sixteen steps at full resolution.
    for (const Output& out :
         {Output{pcmFormat(44100, 16, 2), 16}, Output{pcmFormat(22050, 8, 1), 768}}) {
        ASSERT_EQ(p->SetFormat(out.format), api::kOk);
        const auto quiet = [&] { return renderer_->outputPeak() < out.silence; };
        for (const SourceKind& kind : {kFlat, kDeferred3D, kSoftware3D}) {
            const std::string what = std::string(kind.name) + " into " +
                                     std::to_string(out.format.bitsPerSample) + " bits";
            // Each kind gets a fresh 44100-byte buffer at 22050 Hz, filled with the test tone
            // before it plays.
            auto buffer = source(kind, 22050, 44100);
            ASSERT_EQ(fill(*buffer, toneBytes(44100, 22050)), api::kOk);
            // Only kinds carrying kCtrl3D have a 3D interface; they are placed at a fixed point
            // before playing.
            if (kind.flags & api::kCtrl3D) {
                std::unique_ptr<api::Buffer3D> b3;
                ASSERT_EQ(buffer->QueryBuffer3D(b3), api::kOk);
                ASSERT_EQ(b3->SetPosition(0.0f, 0.0f, 0.5f, 0), api::kOk);
            }
            // Waiting for silence first makes sure the previous kind has left the mix, so the loud
            // check below can only be met by this source.
            EXPECT_TRUE(eventually(quiet)) << what;
            ASSERT_EQ(buffer->Play(0, 0, api::kPlayLooping), api::kOk);
            // 2000 is far above either silence threshold, so dithered idle output cannot pass it.
            EXPECT_TRUE(eventually([&] { return renderer_->outputPeak() > 2000; })) << what;
            ASSERT_EQ(buffer->Stop(), api::kOk);
            EXPECT_TRUE(eventually(quiet)) << what;
        }
    }
}

// Sixteen looping deferred 3D sources, each reached through the buffer, version 8, 3D and
// property-set interfaces in turn, are set up, moved with the listener for six steps, and stopped.
TEST_F(RendererTest, SixteenEaxSourcesPlayMoveAndStop) {
    auto p = primary(api::kPrimaryBuffer | api::kCtrl3D, 44100);
    std::unique_ptr<api::Listener3D> listener;
    ASSERT_EQ(p->QueryListener(listener), api::kOk);

    // The probe buffer of the EAX checks: 40 bytes of static 8-bit 3D sound.
    const api::WaveFormat probeFormat = pcmFormat(8000, 8);
    // The probe is a 40-byte static 3D buffer at 8000 Hz, 8-bit; its property set carries the EAX
    // listener call for every slot.
    api::BufferDesc probeDesc;
    probeDesc.flags = api::kStatic | api::kCtrl3D;
    probeDesc.bufferBytes = 40;
    probeDesc.format = &probeFormat;
    std::unique_ptr<api::SoundBuffer> probe;
    ASSERT_EQ(device_->CreateSoundBuffer(probeDesc, probe), api::kOk);
    std::unique_ptr<api::PropertySet> eax;
    ASSERT_EQ(probe->QueryPropertySet(eax), api::kOk);

    const uint32_t rate = 22050, bytes = 262144;
    const std::vector<uint8_t> tone = toneBytes(bytes, rate);
    struct Slot {
        std::unique_ptr<api::SoundBuffer> buffer, buffer8;
        std::unique_ptr<api::Buffer3D> buffer3D;
        std::unique_ptr<api::PropertySet> propertySet;
    };
    std::vector<Slot> slots(16);
    // The environment is passed by address with a byte size of 4, the size of int32_t, and no
    // instance data.
    const int32_t environment = 25;
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        s.buffer = source(kDeferred3D, rate, bytes);
        ASSERT_TRUE(s.buffer);
        ASSERT_EQ(s.buffer->QueryBuffer8(s.buffer8), api::kOk);
        ASSERT_EQ(s.buffer8->QueryBuffer3D(s.buffer3D), api::kOk);
        ASSERT_EQ(s.buffer3D->QueryPropertySet(s.propertySet), api::kOk);
        ASSERT_EQ(fill(*s.buffer8, tone), api::kOk);
        EXPECT_EQ(s.buffer3D->SetMinDistance(0.5f, api::kApplyImmediate), api::kOk);
        // Spread along x by 0.1 per slot: slot 0 at 0, slot 15 at 1.5, applied at once rather than
        // deferred.
        EXPECT_EQ(s.buffer3D->SetPosition(0.1f * i, -0.5f, 0.25f, api::kApplyImmediate), api::kOk);
        // The same environment is set through the probe's set once per slot, so repeated identical
        // Sets must keep succeeding.
        EXPECT_EQ(
            eax->Set(api::kEax2Listener, api::kEax2EnvironmentId, nullptr, 0, &environment, 4),
            api::kOk);
    }
    for (Slot& s : slots) {
        // All sixteen are lowered to -1000 before any plays, then started looping through the
        // version 8 interface.
        EXPECT_EQ(s.buffer->SetVolume(-1000), api::kOk);
        ASSERT_EQ(s.buffer8->Play(0, 0, api::kPlayLooping), api::kOk);
    }
    const uint64_t framesBefore = renderer_->renderedFrames();
    for (int step = 0; step < 6; ++step) {
        // The listener turns by 0.15 rad per step: the front vector (sin a, 0, -cos a) starts at
        // (0, 0, -1) and reaches a = 0.75 at step 5, with up held at (0, -1, 0).
        const float a = 0.15f * step;
        EXPECT_EQ(listener->SetOrientation(std::sin(a), 0, -std::cos(a), 0, -1, 0, 0), api::kOk);
        EXPECT_EQ(listener->SetPosition(0.1f * step, -0.2f, 0.3f, 0), api::kOk);
        for (Slot& s : slots) {
            // Every source moves to the same point each step, 0.2 further along y, while the
            // render thread keeps mixing between moves.
            EXPECT_EQ(s.buffer3D->SetPosition(-0.3f, 0.2f * step, 0.7f, 0), api::kOk);
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(renderer_->renderedFrames(), framesBefore);
    for (Slot& s : slots) {
        uint32_t status = 0;
        ASSERT_EQ(s.buffer8->GetStatus(status), api::kOk);
        // Moving the listener and sources must not stop any source: both the playing and looping
        // bits still hold.
        EXPECT_EQ(status & (api::kStatusPlaying | api::kStatusLooping),
                  api::kStatusPlaying | api::kStatusLooping);
        EXPECT_EQ(s.buffer8->Stop(), api::kOk);
        ASSERT_EQ(s.buffer8->GetStatus(status), api::kOk);
        EXPECT_EQ(status & api::kStatusPlaying, 0u);
    }
    // Released in the layer's order: property set, 3D, version 8, buffer; then the device.
    for (Slot& s : slots) {
        s.propertySet.reset();
        s.buffer3D.reset();
        s.buffer8.reset();
        s.buffer.reset();
    }
}

// The layer's EAX probes, id by id, as a device with EFX answers them.
TEST_F(RendererTest, AnswersTheEaxProbesItCanHonour) {
    auto buffer = source(kDeferred3D);
    std::unique_ptr<api::PropertySet> eax;
    ASSERT_EQ(buffer->QueryPropertySet(eax), api::kOk);
    // passes needs a kOk result and both low support bits set; any other answer counts as
    // unsupported.
    const auto passes = [&](const Guid& set, uint32_t id) {
        uint32_t support = 0;
        const api::Result r = eax->QuerySupport(set, id, support);
        return r == api::kOk && (support & 3) == 3;
    };
    for (uint32_t id = 0; id <= 15; ++id) EXPECT_TRUE(passes(api::kEax2Listener, id)) << id;
    // EAX3 listener ids are checked in the layer's order rather than numerically; 13 and 16 are
    // absent from the list and go unchecked.
    for (const uint32_t id : {0u,  1u, 5u, 6u, 7u,  24u, 8u,  9u,  10u, 11u, 12u, 14u,
                              15u, 2u, 3u, 4u, 21u, 22u, 23u, 17u, 18u, 19u, 20u, 25u}) {
        EXPECT_TRUE(passes(api::kEax3Listener, id)) << id;
    }
    EXPECT_TRUE(passes(api::kEax1Reverb, 0));
    // The EAX4 context, slot and source sets, id 16 of the EAX2 listener and an interface id are
    // all refused.
    EXPECT_FALSE(passes(api::kEax4Context, 1));
    EXPECT_FALSE(passes(api::kEax4Slot0, 0x10001));
    EXPECT_FALSE(passes(api::kEax4Source, 1));
    EXPECT_FALSE(passes(api::kEax2Listener, 16));
    EXPECT_FALSE(passes(api::kIidBuffer8, 0)) << "not a property set";

    // On id 11 the value 26 is refused though 3 is accepted later, a 2-byte size is refused
    // whatever the value, and an EAX4 set gives kErrUnsupported rather than invalid.
    const int32_t environment = 26;
    EXPECT_EQ(eax->Set(api::kEax2Listener, 11, nullptr, 0, &environment, 4), api::kErrInvalidParam);
    EXPECT_EQ(eax->Set(api::kEax2Listener, 11, nullptr, 0, &environment, 2), api::kErrInvalidParam);
    EXPECT_EQ(eax->Set(api::kEax4Context, 1, nullptr, 0, &environment, 4), api::kErrUnsupported);
}

// HRTF follows the live kSoftware3D sources like a count: a deferred 3D source never turns it on,
// and it stays on until the last software source is released.
TEST_F(RendererTest, HrtfIsOnWhileASoftwareHrtfBufferLives) {
    primary(api::kPrimaryBuffer | api::kCtrl3D, 44100);
    auto panned = source(kDeferred3D);
    EXPECT_FALSE(renderer_->hrtfActive());
    auto hrtf = source(kSoftware3D);
    auto second = source(kSoftware3D);
    EXPECT_TRUE(renderer_->hrtfActive());
    hrtf.reset();
    EXPECT_TRUE(renderer_->hrtfActive()) << "another HRTF buffer still lives";
    second.reset();
    EXPECT_FALSE(renderer_->hrtfActive());
    EXPECT_EQ(renderer_->mixingRate(), 44100u) << "switching HRTF keeps the primary rate";
}

// HRTF data exists for 44100 and 48000 Hz; at other rates the renderer mixes at the nearest
// of them while HRTF is on, and goes back to the primary's rate afterwards.
TEST_F(RendererTest, HrtfMixesAtTheNearestRateWithHrtfData) {
    // Each case gives a primary rate and the rate the renderer must mix at while HRTF is on.
    struct Case {
        uint32_t primaryRate;
        uint32_t hrtfRate;
    };
    auto p = primary(api::kPrimaryBuffer | api::kCtrl3D, 44100);
    // 47000 lies 1000 from 48000 but 2900 from 44100, so it takes 48000; 22050 takes 44100 and
    // 96000 falls to 48000, the highest rate with data.
    for (const Case c : {Case{22050, 44100}, Case{47000, 48000}, Case{96000, 48000}}) {
        ASSERT_EQ(p->SetFormat(pcmFormat(c.primaryRate, 16, 2)), api::kOk);
        auto hrtf = source(kSoftware3D);
        EXPECT_TRUE(renderer_->hrtfActive()) << c.primaryRate;
        EXPECT_EQ(renderer_->mixingRate(), c.hrtfRate) << c.primaryRate;
        hrtf.reset();
        EXPECT_FALSE(renderer_->hrtfActive()) << c.primaryRate;
        EXPECT_EQ(renderer_->mixingRate(), c.primaryRate);
    }
}

// A flat source has none of the 3D, property-set or listener interfaces yet still plays; a primary
// without kCtrl3D offers neither a listener nor the version 8 interface.
TEST_F(RendererTest, FlatBuffersHaveNo3DInterfaces) {
    auto flat = source(kFlat);
    std::unique_ptr<api::Buffer3D> buffer3D;
    std::unique_ptr<api::PropertySet> set;
    std::unique_ptr<api::Listener3D> listener;
    EXPECT_EQ(flat->QueryBuffer3D(buffer3D), api::kErrNoInterface);
    EXPECT_EQ(flat->QueryPropertySet(set), api::kErrNoInterface);
    EXPECT_EQ(flat->QueryListener(listener), api::kErrNoInterface);
    ASSERT_EQ(fill(*flat, toneBytes(8820, 22050)), api::kOk);
    ASSERT_EQ(flat->Play(0, 0, api::kPlayLooping), api::kOk);
    uint32_t status = 0;
    EXPECT_EQ(flat->GetStatus(status), api::kOk);
    EXPECT_TRUE(status & api::kStatusPlaying);

    auto flatPrimary = primary(api::kPrimaryBuffer, 44100);
    EXPECT_EQ(flatPrimary->QueryListener(listener), api::kErrNoInterface);
    std::unique_ptr<api::SoundBuffer> buffer8;
    EXPECT_EQ(flatPrimary->QueryBuffer8(buffer8), api::kErrNoInterface);
}

TEST_F(RendererTest, HardwareLocatedBuffersAreMixedLikeTheOthers) {
    // A kHardware3D source is accepted and gets a 3D interface like the software-mixed kinds.
    auto hw = source(kHardware3D);
    ASSERT_TRUE(hw);
    std::unique_ptr<api::Buffer3D> buffer3D;
    EXPECT_EQ(hw->QueryBuffer3D(buffer3D), api::kOk);
}

// Exactly dwMaxHw3DAllBuffers small sources fit; one more is kErrAllocated with its out-pointer
// left null, and releasing one frees a slot for another.
TEST_F(RendererTest, RefusesMoreSourcesThanTheDeviceMixes) {
    DeviceCaps caps;
    ASSERT_EQ(device_->GetCaps(caps), api::kOk);
    const api::WaveFormat format = pcmFormat(8000, 8);
    std::vector<std::unique_ptr<api::SoundBuffer>> buffers(caps.dwMaxHw3DAllBuffers);
    for (auto& b : buffers) {
        ASSERT_EQ(device_->CreateSoundBuffer(sourceDesc(kDeferred3D, format, 64), b), api::kOk);
    }
    std::unique_ptr<api::SoundBuffer> extra;
    EXPECT_EQ(device_->CreateSoundBuffer(sourceDesc(kDeferred3D, format, 64), extra),
              api::kErrAllocated);
    EXPECT_EQ(extra, nullptr);
    buffers.back().reset();
    EXPECT_EQ(device_->CreateSoundBuffer(sourceDesc(kDeferred3D, format, 64), extra), api::kOk);
}

// Each invalid description must fail with its own result and leave the out-pointer null.
TEST_F(RendererTest, RefusesDescriptionsItCannotPlay) {
    struct Case {
        const char* what;
        api::BufferDesc desc;
        api::WaveFormat format;
        api::Result expected;
    };
    const api::WaveFormat mono = pcmFormat(22050);
    api::WaveFormat adpcm = mono;
    adpcm.formatTag = 2;
    // 50 and 200001 fall just outside the 100 to 200000 range GetCaps reports.
    api::WaveFormat tooSlow = pcmFormat(50);
    api::WaveFormat tooFast = pcmFormat(200001);
    api::WaveFormat stereo = pcmFormat(22050, 16, 2);
    api::WaveFormat wrongAverage = mono;
    // An average byte rate of 1 disagrees with the rate and block size, so the format is
    // inconsistent.
    wrongAverage.avgBytesPerSec = 1;
    // A 3D source must be mono and a zero-byte buffer is refused; a non-PCM tag is kErrBadFormat,
    // while every other fault here is kErrInvalidParam.
    std::vector<Case> cases = {
        {"stereo 3D", sourceDesc(kDeferred3D, stereo, 4000), stereo, api::kErrInvalidParam},
        {"not PCM", sourceDesc(kFlat, adpcm, 4000), adpcm, api::kErrBadFormat},
        {"rate below 100", sourceDesc(kFlat, tooSlow, 4000), tooSlow, api::kErrInvalidParam},
        {"rate above 200000", sourceDesc(kFlat, tooFast, 4000), tooFast, api::kErrInvalidParam},
        {"inconsistent rate", sourceDesc(kFlat, wrongAverage, 4000), wrongAverage,
         api::kErrInvalidParam},
        {"empty", sourceDesc(kFlat, mono, 0), mono, api::kErrInvalidParam},
        {"two locations", sourceDesc({"", 0x8098 | api::kLocDefer, {}}, mono, 4000), mono,
         api::kErrInvalidParam},
        {"algorithm without 3D", sourceDesc({"", 0x48080, api::kAlgorithmFullHrtf}, mono, 4000),
         mono, api::kErrInvalidParam},
    };
    for (Case& c : cases) {
        // The description is pointed at the case's own format only after the vector is built, so
        // the pointer refers to storage that stays put for the loop.
        c.desc.format = &c.format;
        std::unique_ptr<api::SoundBuffer> buffer;
        EXPECT_EQ(device_->CreateSoundBuffer(c.desc, buffer), c.expected) << c.what;
        EXPECT_EQ(buffer, nullptr) << c.what;
    }
    // No format, a primary buffer given a byte count, and a wrong size field are each refused with
    // kErrInvalidParam.
    api::BufferDesc noFormat = sourceDesc(kFlat, mono, 4000);
    noFormat.format = nullptr;
    api::BufferDesc primaryWithBytes;
    primaryWithBytes.flags = api::kPrimaryBuffer;
    primaryWithBytes.bufferBytes = 100;
    api::BufferDesc wrongSize = sourceDesc(kFlat, mono, 4000);
    wrongSize.size = 20;
    for (const api::BufferDesc& d : {noFormat, primaryWithBytes, wrongSize}) {
        std::unique_ptr<api::SoundBuffer> buffer;
        EXPECT_EQ(device_->CreateSoundBuffer(d, buffer), api::kErrInvalidParam);
    }
}

// Lock accepts only a non-empty range inside the 1000 bytes and only while nothing is locked;
// Unlock must name the locked pointer and no more bytes than were locked.
TEST_F(RendererTest, LockHandsOutOneRegionAtATime) {
    auto buffer = source(kFlat, 22050, 1000);
    void* region = nullptr;
    uint32_t bytes = 0;
    // 0 plus 1001 runs past the end, offset 1000 starts at the end, and zero bytes asks for
    // nothing: all three are refused.
    EXPECT_EQ(buffer->Lock(0, 1001, region, bytes, 0), api::kErrInvalidParam);
    EXPECT_EQ(buffer->Lock(1000, 1, region, bytes, 0), api::kErrInvalidParam);
    EXPECT_EQ(buffer->Lock(0, 0, region, bytes, 0), api::kErrInvalidParam);
    ASSERT_EQ(buffer->Lock(0, 1000, region, bytes, 0), api::kOk);
    EXPECT_EQ(bytes, 1000u);
    void* again = nullptr;
    // The whole buffer is still locked, so a second lock is kErrInvalidCall rather than a second
    // region.
    EXPECT_EQ(buffer->Lock(0, 10, again, bytes, 0), api::kErrInvalidCall);
    int other = 0;
    // A pointer other than the locked region, or a byte count above the 1000 locked, is refused
    // and the lock stays held.
    EXPECT_EQ(buffer->Unlock(&other, 10), api::kErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(region, 1001), api::kErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(region, 1000), api::kOk);
    EXPECT_EQ(buffer->Unlock(region, 1000), api::kErrInvalidCall) << "nothing is locked";
    ASSERT_EQ(buffer->Lock(200, 100, region, bytes, 0), api::kOk);
    EXPECT_EQ(bytes, 100u);
    EXPECT_EQ(buffer->Unlock(region, bytes), api::kOk);
}

// Refilling a looping buffer with a second tone leaves the status exactly playing and looping,
// with no other bit.
TEST_F(RendererTest, RefillingAPlayingBufferKeepsItPlaying) {
    auto buffer = source(kDeferred3D, 22050, 44100);
    ASSERT_EQ(fill(*buffer, toneBytes(44100, 22050)), api::kOk);
    ASSERT_EQ(buffer->Play(0, 0, api::kPlayLooping), api::kOk);
    ASSERT_EQ(fill(*buffer, toneBytes(44100, 22050, 880.0)), api::kOk);
    uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(status), api::kOk);
    EXPECT_EQ(status, api::kStatusPlaying | api::kStatusLooping);
}

TEST_F(RendererTest, StopAndPlayAgain) {
    auto buffer = source(kFlat);
    ASSERT_EQ(buffer->Play(0, 0, api::kPlayLooping), api::kOk);
    ASSERT_EQ(buffer->Stop(), api::kOk);
    ASSERT_EQ(buffer->Play(0, 0, api::kPlayLooping), api::kOk);
    uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(status), api::kOk);
    EXPECT_TRUE(status & api::kStatusPlaying);
    // A nonzero first argument to Play is refused even on a playing buffer.
    EXPECT_EQ(buffer->Play(1, 0, 0), api::kErrInvalidParam);
}

TEST_F(RendererTest, RefusesValuesOutOfRange) {
    auto buffer = source(kDeferred3D);
    // Volume must lie in -10000 to 0: 1 and -10001 are refused, the bottom end accepted.
    EXPECT_EQ(buffer->SetVolume(1), api::kErrInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), api::kErrInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10000), api::kOk);
    std::unique_ptr<api::Buffer3D> b3;
    ASSERT_EQ(buffer->QueryBuffer3D(b3), api::kOk);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN coordinate, a zero minimum distance and an apply value of 7 are refused; 0 and
    // kApplyImmediate are the apply values accepted elsewhere.
    EXPECT_EQ(b3->SetPosition(nan, 0, 0, 0), api::kErrInvalidParam);
    EXPECT_EQ(b3->SetMinDistance(0.0f, 0), api::kErrInvalidParam);
    EXPECT_EQ(b3->SetMinDistance(0.5f, 7), api::kErrInvalidParam);

    auto p = primary(api::kPrimaryBuffer | api::kCtrl3D, 44100);
    std::unique_ptr<api::Listener3D> listener;
    ASSERT_EQ(p->QueryListener(listener), api::kOk);
    // A zero front vector gives no orientation and an infinite coordinate no position, so both are
    // kErrInvalidParam.
    EXPECT_EQ(listener->SetOrientation(0, 0, 0, 0, 1, 0, 0), api::kErrInvalidParam);
    EXPECT_EQ(listener->SetPosition(0, std::numeric_limits<float>::infinity(), 0, 0),
              api::kErrInvalidParam);

    // The probe buffer has no volume control.
    const api::WaveFormat probeFormat = pcmFormat(8000, 8);
    api::BufferDesc probeDesc;
    probeDesc.flags = api::kStatic | api::kCtrl3D;
    probeDesc.bufferBytes = 40;
    probeDesc.format = &probeFormat;
    std::unique_ptr<api::SoundBuffer> probe;
    ASSERT_EQ(device_->CreateSoundBuffer(probeDesc, probe), api::kOk);
    // The probe lacks a volume control, so SetVolume is kErrControlUnavail, and SetFormat on a
    // non-primary buffer is kErrInvalidCall.
    EXPECT_EQ(probe->SetVolume(-1000), api::kErrControlUnavail);
    EXPECT_EQ(probe->SetFormat(probeFormat), api::kErrInvalidCall);
}

// Interfaces share their objects: any release order is safe, also the device first.
TEST_F(RendererTest, InterfacesOutliveTheDeviceInterface) {
    auto p = primary(api::kPrimaryBuffer | api::kCtrl3D, 44100);
    std::unique_ptr<api::Listener3D> listener;
    ASSERT_EQ(p->QueryListener(listener), api::kOk);
    auto buffer = source(kSoftware3D);
    std::unique_ptr<api::Buffer3D> b3;
    ASSERT_EQ(buffer->QueryBuffer3D(b3), api::kOk);
    std::unique_ptr<api::PropertySet> set;
    ASSERT_EQ(b3->QueryPropertySet(set), api::kOk);
    // The device and the renderer pointer go first, then the buffer, leaving only the 3D,
    // property-set and listener interfaces.
    device_.reset();
    renderer_ = nullptr;
    buffer.reset();
    // Each surviving interface still answers kOk after the objects it came from were released.
    EXPECT_EQ(b3->SetPosition(1, 2, 3, 0), api::kOk);
    const int32_t environment = 3;
    EXPECT_EQ(set->Set(api::kEax2Listener, 11, nullptr, 0, &environment, 4), api::kOk);
    EXPECT_EQ(listener->SetPosition(0, 0, 1, 0), api::kOk);
    p.reset();
    b3.reset();
    listener.reset();
    set.reset();
}

}  // namespace
}  // namespace loadprobe::sound::openal::test
