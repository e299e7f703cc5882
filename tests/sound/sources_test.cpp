/*
 * Tests how TestDevice creates, fills, plays, stops and releases its sources on a prepared fake
 * device. CreateSources makes up to 128 sources of one kind, each with a buffer and its buffer8
 * interface, a 3D interface for the 3D kinds and a property set for the EAX kind, and fills each
 * with the synth pattern or a loaded wave at a rate clamped to the device's range; it fails before
 * the first source when the set would not fit in the memory left. PlayAll starts only sources not
 * already playing, StopAll stops them after a 50 ms sleep and forgets the count, and ReleaseSource
 * stops one source before releasing its interfaces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SoundFixture.h"
#include "platform/Format.h"
#include "signal/SynthPattern.h"

namespace loadprobe::sound {
namespace {

using testing::FakeSoundSystem;

class SourcesTest : public testing::SoundDeviceTest {
protected:
    // The buffers of the sources, in creation order (the probe and primary buffers left out).
    std::vector<std::shared_ptr<const testing::FakeBufferState>> sourceBuffers() const {
        // The device's 40-byte probe buffers and the primary buffer are skipped, leaving one entry
        // per source.
        std::vector<std::shared_ptr<const testing::FakeBufferState>> out;
        for (const auto& b : system.buffers()) {
            if (!b->primary && b->bytes != 40) out.push_back(b);
        }
        return out;
    }
    // A mono 16-bit PCM wave file of the given rate in the working directory.
    static std::vector<uint8_t> writeWave(uint32_t rate, uint32_t samples) {
        // Sample bytes follow i * 7 + 3 so that a wrong copy of the data shows.
        std::vector<uint8_t> data(samples * 2);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
        std::string file = "RIFF";
        auto u32 = [&file](uint32_t v) {
            for (int i = 0; i < 4; ++i) file += static_cast<char>(v >> (8 * i));
        };
        auto u16 = [&file](uint16_t v) {
            file += static_cast<char>(v);
            file += static_cast<char>(v >> 8);
        };
        // The RIFF size counts "WAVE", the 8-byte fmt header, its 16 bytes and the 8-byte data
        // header before the data: 36 plus 2 bytes per sample.
        u32(4 + 8 + 16 + 8 + static_cast<uint32_t>(data.size()));
        file += "WAVEfmt ";
        u32(16);
        // PCM, one channel, the rate, two bytes per sample for both the byte rate and the block
        // align, 16 bits.
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        file += "data";
        u32(static_cast<uint32_t>(data.size()));
        file.append(data.begin(), data.end());
        // The file goes into the test's working directory, where a TestDevice built afterwards
        // looks for it, so it must be written before the device is made.
        std::FILE* f = std::fopen(signal::kTestWaveFile, "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        return data;
    }
};

TEST_F(SourcesTest, EachKindGetsItsFlagsAlgorithmAndInterfaces) {
    struct Case {
        int32_t kind;
        uint32_t flags;
        bool hrtf;
        bool is3D;
        bool propertySet;
    };
    const Case cases[] = {
        {kMode2D, 0x48080, false, false, false},
        {kMode3DSoftware, 0x8098, true, true, false},
        {kMode3DHardware, 0x48090, true, true, false},
        {kModeEax, 0x48090, true, true, true},
        {kKindTransferHardware, 0x8094, true, true, false},
    };
    // StopAll at the end of each round forgets the count, so each kind starts a fresh set of two
    // on the same device.
    prepared(kModeEax);
    for (const Case& c : cases) {
        ASSERT_EQ(device->CreateSources(2, 44100, c.kind, false), 1) << c.kind;
        EXPECT_EQ(device->sourceCount(), 2u);
        EXPECT_EQ(device->sourceMode(), c.kind);
        const auto created = sourceBuffers();
        const auto& buffer = *created.back();
        EXPECT_EQ(buffer.flags, c.flags) << c.kind;
        // Every kind but 2D asks for the full HRTF algorithm; 2D leaves the null GUID.
        EXPECT_EQ(buffer.algorithm3D == api::kAlgorithmFullHrtf, c.hrtf) << c.kind;
        EXPECT_EQ(buffer.algorithm3D == api::kNullGuid, !c.hrtf) << c.kind;
        for (size_t slot = 0; slot < 2; ++slot) {
            const SourceBuffer& s = device->source(slot);
            EXPECT_TRUE(s.buffer && s.buffer8);
            EXPECT_EQ(s.buffer3D != nullptr, c.is3D) << c.kind;
            EXPECT_EQ(s.propertySet != nullptr, c.propertySet) << c.kind;
        }
        EXPECT_EQ(buffer.minDistance.has_value(), c.is3D);
        if (c.is3D) {
            // The 3D kinds set a minimum distance of 0.5 and a position, which matches the one
            // kept in the source record.
            EXPECT_EQ(*buffer.minDistance, 0.5f);
            EXPECT_EQ(*buffer.position, device->source(1).position);
        }
        device->StopAll();
    }
}

TEST_F(SourcesTest, FillsEachSourceWithThePatternAtTheClampedRate) {
    // The device allows 8000 to 32000 Hz, so the 44100 asked for is clamped to 32000, giving 64000
    // bytes a second for 16-bit mono.
    system.addDevice("Speakers", "fake.so", FakeSoundSystem::plainCaps(8000, 32000));
    prepared(kMode3DSoftware);
    ASSERT_EQ(device->CreateSources(3, 44100, kMode3DSoftware, false), 1);
    const std::vector<uint8_t> pattern = signal::GenerateSynthPattern();
    const auto created = sourceBuffers();
    ASSERT_EQ(created.size(), 3u);
    for (const auto& buffer : created) {
        EXPECT_EQ(buffer->bytes, signal::kPatternBytes);
        EXPECT_EQ(buffer->data, pattern);
        ASSERT_TRUE(buffer->format.has_value());
        EXPECT_EQ(buffer->format->samplesPerSec, 32000u);
        EXPECT_EQ(buffer->format->avgBytesPerSec, 64000u);
        EXPECT_EQ(buffer->format->blockAlign, 2);
        EXPECT_EQ(buffer->format->channels, 1);
        EXPECT_EQ(buffer->format->bitsPerSample, 16);
    }
    // The first lock covers the whole pattern, 262144 bytes, from offset 0.
    EXPECT_EQ(system.argsOf("Lock").at(0), "#3 offset=0 bytes=262144 flags=0");
}

TEST_F(SourcesTest, AFailureAtSlot5KeepsWhatWasCreatedAndTheOldCount) {
    struct Case {
        const char* call;
        const char* label;
        int interfaces;  // held by slot 5 after the failure
    };
    const Case cases[] = {
        {"CreateSoundBuffer", "CreateSoundBuffer ", 0},
        {"QueryBuffer8", "Query IID_IDirectSoundBuffer8", 1},
        {"QueryBuffer3D", "Query IID_IDirectSound3DBuffer8", 2},
        {"QueryPropertySet", "QueryInteface:IID_IKsPropertySet", 3},
        {"Lock", "Lock", 4},
        {"Unlock", "UnLock", 4},
    };
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        fake.addDevice("Card");
        TestDevice dev(fake, text, host, [](uint32_t) {});
        ASSERT_EQ(dev.PrepareDevice(1, 0, 44100, kModeEax), 1);
        ASSERT_EQ(dev.CreateSources(2, 44100, kModeEax, false), 1);
        // The call fails on its sixth use from now, which the test counts as slot 5's within the
        // new set of 16.
        fake.fail(c.call, fake.count(c.call) + 6, api::kErrOutOfMemory);
        const size_t mark = text.text().size();
        EXPECT_EQ(dev.CreateSources(16, 44100, kModeEax, false), 0) << c.call;
        EXPECT_EQ(text.text().substr(mark),
                  format("DirectSound error: %s DSERR_OUTOFMEMORY: 8007000Eh\n", c.label));
        // The count stays at the old 2 although slots 0 to 5 now hold new interfaces.
        EXPECT_EQ(dev.sourceCount(), 2u);
        // Two environment sets from the first call plus one for each of slots 0 to 4; slot 5 never
        // reached its Set.
        EXPECT_EQ(fake.count("Set"), 2 + 5);
        for (size_t slot = 0; slot < 5; ++slot) EXPECT_TRUE(dev.source(slot).propertySet);
        // Slot 5 holds just the interfaces obtained before the failing call: none if the buffer
        // itself failed, all four if the lock or unlock did.
        const SourceBuffer& fifth = dev.source(5);
        const int held = (fifth.buffer != nullptr) + (fifth.buffer8 != nullptr) +
                         (fifth.buffer3D != nullptr) + (fifth.propertySet != nullptr);
        EXPECT_EQ(held, c.interfaces) << c.call;
        EXPECT_FALSE(dev.source(6).buffer);
        // ReleaseDevice releases the partly made slots too, so no fake object is left.
        dev.ReleaseDevice();
        EXPECT_EQ(fake.liveObjects(), 0) << c.call;
    }
}

TEST_F(SourcesTest, MinDistanceAndPositionFailuresAreOnlyReported) {
    prepared(kMode3DSoftware);
    // The first SetMinDistance and the second SetPosition fail; each is logged and the source is
    // kept, so all three count.
    system.fail("SetMinDistance", 1, api::kErrInvalidParam);
    system.fail("SetPosition", 2, api::kErrControlUnavail);
    const size_t mark = log.text().size();
    EXPECT_EQ(device->CreateSources(3, 44100, kMode3DSoftware, false), 1);
    EXPECT_EQ(device->sourceCount(), 3u);
    EXPECT_EQ(logSince(mark),
              "DirectSound error: SetMinDistance DSERR_INVALIDPARAM: 80070057h\n"
              "DirectSound error: SetPosition DSERR_CONTROLUNAVAIL: 8878001Eh\n");
}

TEST_F(SourcesTest, TheEaxKindSetsTheEnvironmentAfterEachSource) {
    prepared(kModeEax);
    ASSERT_EQ(device->CreateSources(16, 44100, kModeEax, false), 1);
    EXPECT_EQ(system.argsOf("Set"),
              std::vector<std::string>(16, "EAX2 11 instance=0/0 value=25/4"));
    std::string order;
    for (const std::string& name : system.names()) {
        // Encodes the order of buffer creations and environment sets as C and S.
        if (name == "CreateSoundBuffer" || name == "Set") order += name == "Set" ? "S" : "C";
    }
    std::string expected = "CCC";  // the enumeration's probe, the primary, the preparation's probe
    // Each source's buffer is created and its environment set before the next source starts.
    for (int i = 0; i < 16; ++i) expected += "CS";
    EXPECT_EQ(order, expected);
}

TEST_F(SourcesTest, OnlyTheEaxKindSetsTheEnvironment) {
    prepared(kModeEax);
    const int32_t kinds[] = {kMode2D, kMode3DSoftware, kMode3DHardware, kKindTransferHardware};
    // Four sets of four sources of the non-EAX kinds make no Set call.
    for (int32_t kind : kinds) ASSERT_EQ(device->CreateSources(4, 44100, kind, false), 1);
    EXPECT_EQ(system.count("Set"), 0);
}

TEST_F(SourcesTest, PlayAllStartsEverySourceNotYetPlayingAtMinus10Decibels) {
    prepared(kMode3DSoftware);
    ASSERT_EQ(device->CreateSources(4, 44100, kMode3DSoftware, false), 1);
    // Source 2 is started by hand, and playing() stays false until PlayAll.
    ASSERT_EQ(device->source(2).buffer8->Play(0, 0, api::kPlayLooping), api::kOk);
    EXPECT_FALSE(device->playing());
    EXPECT_EQ(device->PlayAll(), 1);
    EXPECT_TRUE(device->playing());
    const auto created = sourceBuffers();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(created[i]->playing);
        EXPECT_EQ(created[i]->plays, 1) << i;
        // PlayAll skips source 2 and sets the volume only on the sources it starts; -1000 is the
        // -10 decibels of the test's name.
        EXPECT_EQ(created[i]->volume.has_value(), i != 2) << i;
    }
    EXPECT_EQ(created[0]->volume, -1000);
    EXPECT_EQ(system.argsOf("Play").at(1), "#3 0 0 flags=1");  // after the one started here
    EXPECT_EQ(device->PlayAll(), 1);
    // A second PlayAll starts nothing, as all four already play: one Play by hand plus three.
    EXPECT_EQ(system.count("Play"), 4);
}

TEST_F(SourcesTest, AFailedPlayIsReportedAndTheOthersStillStart) {
    prepared(kMode2D);
    ASSERT_EQ(device->CreateSources(3, 44100, kMode2D, false), 1);
    // The second Play fails; its label ends in a blank, which gives two blanks before the name.
    system.fail("Play", 2, api::kErrBufferLost);
    const size_t mark = log.text().size();
    EXPECT_EQ(device->PlayAll(), 1);
    EXPECT_EQ(logSince(mark), "DirectSound error: Play  DSERR_BUFFERLOST: 88780096h\n");
    // One failed Play does not stop the rest, and the device still counts as playing.
    EXPECT_TRUE(device->playing());
    const auto created = sourceBuffers();
    EXPECT_TRUE(created[0]->playing);
    EXPECT_FALSE(created[1]->playing);
    EXPECT_TRUE(created[2]->playing);
}

TEST_F(SourcesTest, StopAllWaitsStopsAndForgetsTheCount) {
    prepared(kMode3DSoftware);
    ASSERT_EQ(device->CreateSources(3, 44100, kMode3DSoftware, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    EXPECT_EQ(device->StopAll(), 1);
    // StopAll sleeps 50 ms through the recorded sleep, stops each playing source and then forgets
    // the count.
    EXPECT_EQ(sleeps, std::vector<uint32_t>{50});
    EXPECT_FALSE(device->playing());
    EXPECT_EQ(device->sourceCount(), 0u);
    for (const auto& buffer : sourceBuffers()) EXPECT_FALSE(buffer->playing);
    EXPECT_EQ(system.count("Stop"), 3);

    // A second StopAll sleeps again but sends no Stop, and ReleaseDevice sends none either.
    EXPECT_EQ(device->StopAll(), 1);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{50, 50}));
    EXPECT_EQ(system.count("Stop"), 3);
    device->ReleaseDevice();
    EXPECT_EQ(system.count("Stop"), 3);  // nothing was playing any more
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(SourcesTest, AnExternalWavePlaysAtItsOwnRateClampedToTheDevice) {
    struct Case {
        uint32_t min, max, expected;
    };
    // The wave is 22050 Hz: inside the first range it plays as is, below 32000 it rises to 32000,
    // above 11025 it falls to 11025.
    const Case cases[] = {{100, 200000, 22050}, {32000, 48000, 32000}, {100, 11025, 11025}};
    // Written once before any TestDevice here is built, since the device has the wave loaded as
    // soon as it is made.
    const std::vector<uint8_t> samples = writeWave(22050, 1000);
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        fake.addDevice("Card", "fake.so", FakeSoundSystem::plainCaps(c.min, c.max));
        TestDevice dev(fake, text, host, [](uint32_t) {});
        ASSERT_TRUE(dev.wave().loaded);
        ASSERT_EQ(dev.PrepareDevice(1, 0, 44100, kMode3DSoftware), 1);
        ASSERT_EQ(dev.CreateSources(2, 44100, kMode3DSoftware, true), 1);
        // The last created buffer is a source's, and it holds the wave's raw samples rather than
        // the pattern.
        const auto last = fake.buffers().back();
        EXPECT_EQ(last->format->samplesPerSec, c.expected);
        EXPECT_EQ(last->data, samples);
    }
}

TEST_F(SourcesTest, WithoutALoadedWaveTheExternalChoiceUsesThePattern) {
    prepared(kMode3DSoftware);
    // The fixture's working directory is fresh and no wave is written, so none is loaded and the
    // source uses the pattern at the rate asked for.
    ASSERT_FALSE(device->wave().loaded);
    ASSERT_EQ(device->CreateSources(1, 44100, kMode3DSoftware, true), 1);
    EXPECT_EQ(sourceBuffers().back()->format->samplesPerSec, 44100u);
    EXPECT_EQ(sourceBuffers().back()->data, signal::GenerateSynthPattern());
}

// Every source keeps two copies of its signal; a set that would not fit in the memory the
// system has left fails before its first source, so nothing is half made.
TEST_F(SourcesTest, SourcesThatWouldNotFitInMemoryAreNeverCreated) {
    constexpr uint64_t kPatternSet = 16 * 2 * uint64_t{signal::kPatternBytes};  // 8 MiB
    struct Case {
        const char* name;
        uint64_t available;
        bool external;
        std::string logLine;  // empty: the sources are made
    };
    // An available size of 0 means unknown and the sources are made; the log rounds the need up
    // and the available size down to whole MB, so a need of 64000 bytes reads 1 MB while 63999
    // available reads 0.
    const std::vector<Case> cases = {
        {"nothing known", 0, false, ""},
        {"just enough", kPatternSet, false, ""},
        {"one byte short", kPatternSet - 1, false,
         "ERROR: 16 sources need 8 MB of memory, 7 MB available\n"},
        {"external wave, one byte short", 16 * 2 * 2000 - 1, true,
         "ERROR: 16 sources need 1 MB of memory, 0 MB available\n"},
        {"external wave, just enough", 16 * 2 * 2000, true, ""},
    };
    // With 1000 samples one copy of the wave is 2000 bytes, so 16 sources need 16 * 2 * 2000 =
    // 64000 bytes.
    writeWave(22050, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        fake.addDevice("Card");
        TestDevice dev(
            fake, text, host, [](uint32_t) {}, [&c] { return c.available; });
        ASSERT_EQ(dev.PrepareDevice(1, 0, 44100, kMode3DSoftware), 1);
        const size_t mark = text.text().size();
        const size_t objects = fake.liveObjects();
        const int32_t made = dev.CreateSources(16, 44100, kMode3DSoftware, c.external);
        if (c.logLine.empty()) {
            EXPECT_EQ(made, 1);
            EXPECT_EQ(dev.sourceCount(), 16u);
            continue;
        }
        EXPECT_EQ(made, 0);
        EXPECT_EQ(text.text().substr(mark), c.logLine);
        // Nothing new stays alive and the count is 0, so the failure came before the first source.
        EXPECT_EQ(fake.liveObjects(), objects);
        EXPECT_EQ(dev.sourceCount(), 0u);
    }
}

TEST_F(SourcesTest, ReleaseSourceStopsAPlayingSourceAndReleasesInOrder) {
    prepared(kModeEax);
    ASSERT_EQ(device->CreateSources(2, 44100, kModeEax, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    const size_t first = system.calls().size();
    device->ReleaseSource(1);
    std::vector<std::string> calls;
    const auto all = system.calls();
    for (size_t i = first; i < all.size(); ++i) {
        // GetStatus calls are left out, so the check sees only the stop and the releases.
        if (all[i].name != "GetStatus") calls.push_back(all[i].name + " " + all[i].args);
    }
    // The playing source is stopped first, then its interfaces are released in reverse of
    // creation, property set first and plain buffer last.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"Stop #5", "Release PropertySet #5", "Release Buffer3D #5",
                                        "Release Buffer8 #5", "Release Buffer #5"}));
    // Only the released slot is emptied; slot 0 keeps its buffer.
    EXPECT_FALSE(device->source(1).buffer);
    EXPECT_TRUE(device->source(0).buffer);
}

TEST_F(SourcesTest, NeverMoreThan128Sources) {
    prepared(kMode2D);
    // A request for 500 succeeds but makes only 128.
    EXPECT_EQ(device->CreateSources(500, 44100, kMode2D, false), 1);
    EXPECT_EQ(device->sourceCount(), 128u);
    EXPECT_EQ(sourceBuffers().size(), 128u);
}

TEST_F(SourcesTest, ASourceNeedsAnOpenDevice) {
    system.addDevice("Speakers");
    // Built without PrepareDevice, so no device is open.
    build();
    const size_t mark = log.text().size();
    // Buffer creation fails at once with the uninitialized error, the call returns 0 and nothing
    // is left alive.
    EXPECT_EQ(device->CreateSources(2, 44100, kMode3DSoftware, false), 0);
    EXPECT_EQ(logSince(mark),
              "DirectSound error: CreateSoundBuffer  DSERR_UNINITIALIZED: 887800AAh\n");
    EXPECT_EQ(system.liveObjects(), 0);
}

}  // namespace
}  // namespace loadprobe::sound
