/*
 * Drives TestDevice against a scripted FakeSoundSystem and a recording text log, checking what
 * preparing a device in each mode logs and which calls it makes on the fake, in what order. Most
 * tests take a mark in the log or the call list after construction and compare only what comes
 * later, so the enumeration done at construction stays out of the expected text. Tests that loop
 * over cases build their own fake, log and device each round, so call indexes such as
 * argsOf(...).at(0) refer to that round alone. Many tests end by releasing and requiring that the
 * fake holds no live objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SoundFixture.h"
#include "platform/Format.h"

namespace loadprobe::sound {
namespace {

using testing::FakeSoundSystem;
using testing::SoundDeviceTest;

using TestDeviceTest = SoundDeviceTest;

TEST_F(TestDeviceTest, ConstructionEnumeratesAndStartsClosed) {
    system.addDevice("Speakers");
    build();
    // rfind with a start position of 0 can only match at offset 0, so this requires the log to
    // begin with the enumeration header, not merely to contain it.
    EXPECT_EQ(log.text().rfind("Enumerating:\n", 0), 0u);
    EXPECT_EQ(device->devices().count, 1);
    EXPECT_EQ(device->currentDevice(), 0);
    EXPECT_FALSE(device->playing());
    EXPECT_EQ(device->sourceCount(), 0u);
    EXPECT_FALSE(device->wave().loaded);  // no test file in this directory
    // No live objects after construction means whatever the enumeration opened on the fake was
    // released again.
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(TestDeviceTest, PreparesTheEaxModeWithEveryLogLineInOrder) {
    system.addDevice("Speakers", "fake.so", FakeSoundSystem::plainCaps(100, 48000, 24, 40));
    build();
    // Both marks are taken after build(), so the construction's log lines and calls are left out
    // of the comparisons below.
    const size_t mark = log.text().size();
    const size_t first = system.calls().size();
    ASSERT_EQ(device->PrepareDevice(77, 0, 44100, kModeEax), 1);
    // In the expected caps, plainCaps' third and fourth arguments (24, 40) are the 3D and mixing
    // totals, with static and streaming counts at half and a quarter of each.
    EXPECT_EQ(logSince(mark),
              "\n\nAttempt Device:0 Speakers (fake.so) (44100)  useEAX\n"
              "DirectSoundCreate\n"
              " DSCAPS:\n"
              "  dwFreeHw3DAllBuffers 24 \n"
              "  dwFreeHw3DStaticBuffers 12 \n"
              "  dwFreeHw3DStreamingBuffers 6 \n"
              "  dwFreeHwMixingAllBuffers 40 \n"
              "  dwFreeHwMixingStaticBuffers 20 \n"
              "  dwFreeHwMixingStreamingBuffers 10 \n"
              " CreatePrimaryBuffer attempt\n"
              " Primary SetFormat() Ok\n"
              "Fixed rate: 44100 Hz\n"
              " Create Listener3D()\n"
              "Create dummy buffer\n"
              "Create EAX2 object\n");
    std::vector<std::string> calls;
    for (const auto& c : system.calls()) calls.push_back(c.name + " " + c.args);
    // Calls made before the mark belong to the enumeration and are cut off, leaving only the
    // preparation's calls in their order.
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(first));
    // The listener is queried from the primary buffer (#2); buffer #3 is the dummy, made only to
    // reach its property set and released right after. In the SetFormat line, avg is rate times
    // block: 44100 * 4 = 176400.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "Create device0",
                         "GetCaps size=96",
                         "SetCooperativeLevel window=77 level=3",
                         "CreateSoundBuffer size=36 flags=0x11 bytes=0 rate=0 alg=null",
                         "SetFormat #2 rate=44100 channels=2 bits=16 block=4 avg=176400",
                         "QueryListener #2",
                         "CreateSoundBuffer size=36 flags=0x12 bytes=40 rate=8000 alg=null",
                         "QueryPropertySet Buffer #3",
                         "Release Buffer #3",
                     }));
    // EAX stays available after the dummy buffer's release, so the property set outlives the
    // buffer it came from.
    EXPECT_TRUE(device->eaxAvailable());
    EXPECT_EQ(device->caps().dwFreeHw3DAllBuffers, 24u);
}

TEST_F(TestDeviceTest, ModeDecidesWordPrimaryFlagsAndListener) {
    struct Case {
        int32_t mode;
        const char* word;
        const char* primary;
        bool listener;
    };
    // Each row gives the word in the "Attempt" line, the primary buffer's flags and whether a
    // listener is queried; the trailing space in "flags=0x1 " keeps it from also matching
    // "flags=0x11".
    const Case cases[] = {
        {kMode2D, " use2D", "flags=0x1 ", false},
        {kMode3DSoftware, " use3DSW", "flags=0x11 ", true},
        {kMode3DHardware, " use3DHW", "flags=0x11 ", true},
        {kModeEax, " useEAX", "flags=0x11 ", true},
        {7, "", "flags=0x1 ", false},  // unknown modes are prepared as 2D
        {-1, "", "flags=0x1 ", false},
    };
    system.addDevice("Speakers");
    build();
    for (const Case& c : cases) {
        const size_t mark = log.text().size();
        const int listeners = system.count("QueryListener");
        // Counting before the case makes index `buffers` below point at this case's first
        // CreateSoundBuffer, the primary buffer.
        const int buffers = system.count("CreateSoundBuffer");
        ASSERT_EQ(device->PrepareDevice(1, 0, 22050, c.mode), 1) << c.mode;
        // The first 47 characters end one character after "(22050) ": the mode word's leading
        // space for a known mode, or the newline for modes 7 and -1. So this tells known from
        // unknown modes, not one known mode from another.
        EXPECT_EQ(logSince(mark).substr(0, 47),
                  format("\n\nAttempt Device:0 Speakers (fake.so) (22050) %s\nDirec", c.word)
                      .substr(0, 47))
            << c.mode;
        EXPECT_NE(
            system.argsOf("CreateSoundBuffer").at(static_cast<size_t>(buffers)).find(c.primary),
            std::string::npos)
            << c.mode;
        EXPECT_EQ(system.count("QueryListener") - listeners, c.listener ? 1 : 0) << c.mode;
        // Only the EAX mode creates the dummy buffer.
        EXPECT_EQ(logSince(mark).find("Create dummy buffer") != std::string::npos,
                  c.mode == kModeEax);
        // Releasing after every case checks that each mode's preparation can be fully undone and
        // gives the next case a fresh start.
        device->ReleaseDevice();
        EXPECT_EQ(system.liveObjects(), 0);
    }
}

TEST_F(TestDeviceTest, ClampsTheRateUnsignedToTheDeviceRange) {
    struct Case {
        uint32_t min, max;
        int32_t requested;
        uint32_t fixed;
    };
    // A rate above the maximum clamps down and one below the minimum clamps up. -1 read as
    // unsigned is 4294967295, so it clamps to 48000, not 100. With min and max both 0, an error
    // line is logged and the format is set with rate 0.
    const Case cases[] = {
        {100, 48000, 96000, 48000}, {100, 48000, 48000, 48000}, {100, 48000, 44100, 44100},
        {100, 48000, 50, 100},      {100, 48000, -1, 48000},    {0, 0, 44100, 0},
    };
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        fake.addDevice("Card", "fake.so", FakeSoundSystem::plainCaps(c.min, c.max));
        // The callback does nothing here.
        TestDevice dev(fake, text, host, [](uint32_t) {});
        const size_t mark = text.text().size();
        ASSERT_EQ(dev.PrepareDevice(1, 0, c.requested, kMode2D), 1);
        // The attempt line prints the requested rate as signed (-1), so the unsigned reading
        // happens only in the clamp.
        const std::string expected =
            format("\n\nAttempt Device:0 Card (fake.so) (%d)  use2D%s\nDirectSoundCreate\n",
                   c.requested, c.max == 0 ? "ERROR: Device Rate is 0\n" : "");
        EXPECT_EQ(text.text().substr(mark, expected.size()), expected);
        // A device that cannot say its rate is taken to mix at the rate it was given.
        EXPECT_NE(text.text().find(format(" Primary SetFormat() Ok\nFixed rate: %d Hz\n",
                                          static_cast<int>(c.fixed)),
                                   mark),
                  std::string::npos);
        // The block is 4 and avg is rate * 4, for example 48000 gives 192000; for the zero-range
        // device both are 0.
        EXPECT_EQ(fake.argsOf("SetFormat").at(0),
                  format("#2 rate=%u channels=2 bits=16 block=4 avg=%u", c.fixed, c.fixed * 4));
    }
}

TEST_F(TestDeviceTest, TheEaxModeNeedsEax2AndOpensNothingWithout) {
    // The scripted answer makes the EAX2 query fail with kErrUnsupported.
    system.addDevice("Speakers").answer("EAX2", 0, api::kErrUnsupported, 0);
    build();
    const size_t mark = log.text().size();
    const int creates = system.count("Create");
    EXPECT_EQ(device->PrepareDevice(1, 0, 44100, kModeEax), 0);
    EXPECT_EQ(logSince(mark),
              "\n\nAttempt Device:0 Speakers (fake.so) (44100)  useEAX\n"
              "Device has no EAX2 support\n");
    // The Create count is unchanged, so the EAX2 check runs before the device is created and the
    // preparation stops there.
    EXPECT_EQ(system.count("Create"), creates);
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(TestDeviceTest, EveryFailureIsReportedWithItsLabelAndEndsThePreparation) {
    struct Case {
        const char* call;
        int nth;  // counted from the preparation's first call of that name
        const char* label;
        const char* lastText;  // the log text before the error line
        int32_t result;
    };
    // Failures of required steps make PrepareDevice return 0. The two EAX-object failures still
    // return 1.
    const Case cases[] = {
        {"Create", 1, "DirectSoundCreate", "DirectSoundCreate\n", 0},
        {"GetCaps", 1, "Caps", "DirectSoundCreate\n", 0},
        {"SetCooperativeLevel", 1, "Cooperative Level", "  dwFreeHwMixingStreamingBuffers 16 \n",
         0},
        {"CreateSoundBuffer", 1, "Create Primary buffer attempt", " CreatePrimaryBuffer attempt\n",
         0},
        {"SetFormat", 1, "Primary SetFormat", " CreatePrimaryBuffer attempt\n", 0},
        {"QueryListener", 1, "QueryInterface Listener 3D", " Create Listener3D()\n", 0},
        // The EAX objects are optional: the mode runs without the environment.
        {"CreateSoundBuffer", 2, "CreateDummy", "Create dummy buffer\n", 1},
        {"QueryPropertySet", 1, "QueryInteface:IID_IKsPropertySet", "Create dummy buffer\n", 1},
    };
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        fake.addDevice("Card");
        TestDevice dev(fake, text, host, [](uint32_t) {});
        // The failure is armed at the count of calls so far plus nth. So for CreateSoundBuffer,
        // nth 1 is the primary buffer and nth 2 is the dummy.
        fake.fail(c.call, fake.count(c.call) + c.nth, api::kErrGeneric);
        const size_t mark = text.text().size();
        EXPECT_EQ(dev.PrepareDevice(1, 0, 44100, kModeEax), c.result) << c.label;
        const std::string line =
            format("DirectSound error: %s DSERR_GENERIC: 80004005h\n", c.label);
        const std::string logged = text.text().substr(mark);
        const size_t at = logged.find(line);
        ASSERT_NE(at, std::string::npos) << c.label << "\n" << logged;
        // Searching past the first error line finds no second one, so each failure ends its step
        // and no later step reports another error.
        EXPECT_EQ(logged.find("DirectSound error", at + 1), std::string::npos) << logged;
        const std::string before = logged.substr(0, at);
        EXPECT_EQ(before.substr(before.size() - std::string(c.lastText).size()), c.lastText)
            << c.label;
        const std::string after = logged.substr(at + line.size());
        // After an optional failure, only the attempt at the EAX2 object follows; after a required
        // one, nothing does.
        EXPECT_EQ(after, c.result ? "Create EAX2 object\n" : "") << c.label;
        EXPECT_FALSE(dev.eaxAvailable());
        dev.ReleaseDevice();
        // Even a preparation cut off partway leaves nothing alive once released.
        EXPECT_EQ(fake.liveObjects(), 0) << c.label;
    }
}

TEST_F(TestDeviceTest, WithoutTheEaxObjectsTheEaxModeSendsNoEnvironment) {
    system.addDevice("Speakers");
    build();
    // Counting from the calls made so far, the second CreateSoundBuffer is the dummy, so EAX is
    // never reached.
    system.fail("CreateSoundBuffer", system.count("CreateSoundBuffer") + 2, api::kErrOutOfMemory);
    ASSERT_EQ(device->PrepareDevice(1, 0, 44100, kModeEax), 1);
    EXPECT_EQ(device->CreateSources(4, 44100, kModeEax, false), 1);
    // No call named "Set" reaches the fake while EAX is off.
    EXPECT_EQ(system.count("Set"), 0);
    EXPECT_EQ(system.count("QueryPropertySet"), 4 + 1);  // the sources' and enumeration's
}

TEST_F(TestDeviceTest, TheFixedRateIsTheRateTheDeviceMixesAt) {
    struct Case {
        // The rate is placed in the first field of OutputInfo, which becomes the device's mixing
        // rate.
        uint32_t deviceRate;  // what the device answers once its format is set; 0: nothing
        int32_t requested;
        int fixed;
    };
    const Case cases[] = {{48000, 8000, 48000}, {22050, 44100, 22050}, {0, 8000, 8000}};
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        fake.addDevice("Jack").output = OutputInfo{c.deviceRate, 1024, 64, false};
        TestDevice dev(fake, text, host, [](uint32_t) {});
        const size_t mark = text.text().size();
        ASSERT_EQ(dev.PrepareDevice(1, 0, c.requested, kMode2D), 1);
        EXPECT_NE(
            text.text().find(format(" Primary SetFormat() Ok\nFixed rate: %d Hz\n", c.fixed), mark),
            std::string::npos)
            << c.requested;
        // The first "Fixed rate" after the mark is also the last in the whole log, so the
        // preparation writes exactly one.
        EXPECT_EQ(text.text().find("Fixed rate", mark), text.text().rfind("Fixed rate"));
        // The device is asked once the format is set, not before.
        const std::vector<std::string> names = fake.names();
        const auto setFormat = std::find(names.begin(), names.end(), "SetFormat");
        // A distance of 1 puts GetOutputInfo immediately after SetFormat in the call names.
        EXPECT_EQ(std::find(setFormat, names.end(), "GetOutputInfo") - setFormat, 1);
        // output() keeps the device's own answer, even 0, while the logged fixed rate falls back
        // to the requested 8000.
        EXPECT_EQ(dev.output().mixingRate, c.deviceRate);
    }
}

// The reverb's probe buffer takes a voice of the device: it is let go of as soon as its
// property set is reached, before any source is made, and not made at all where no 3D voice
// is free.
TEST_F(TestDeviceTest, TheReverbProbeHoldsNoVoiceASourceNeeds) {
    for (const uint32_t free3D : {24u, 0u}) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        testing::FakeDeviceSpec& spec =
            fake.addDevice("Card", "fake.so", FakeSoundSystem::plainCaps(100, 48000, 24, 40));
        TestDevice dev(fake, text, host, [](uint32_t) {});
        // The spec is held by reference inside the fake, so this change reaches the caps the
        // preparation reads, after construction already used 24.
        spec.caps.dwFreeHw3DAllBuffers = free3D;  // as the device is opened for the mode
        const size_t first = fake.calls().size();
        const size_t mark = text.text().size();
        ASSERT_EQ(dev.PrepareDevice(1, 0, 44100, kModeEax), 1) << free3D;
        // Calls from here on belong to CreateSources; only those CreateSoundBuffer calls are kept,
        // which leaves out the primary and dummy buffers.
        const size_t prepared = fake.calls().size();
        ASSERT_EQ(dev.CreateSources(2, 44100, kModeEax, false), 1) << free3D;
        std::vector<std::string> calls;
        const auto all = fake.calls();
        for (size_t i = first; i < all.size(); ++i) {
            if (all[i].name == "Release" || all[i].name == "QueryPropertySet" ||
                (all[i].name == "CreateSoundBuffer" && i >= prepared)) {
                calls.push_back(all[i].name == "CreateSoundBuffer"
                                    ? all[i].name
                                    : all[i].name + " " + all[i].args);
            }
        }
        // With no free 3D voice, the log holds an allocation error for the dummy, EAX stays off
        // and no environment is sent; the order check below is skipped.
        if (free3D == 0) {
            EXPECT_NE(text.text().find("Create dummy buffer\nDirectSound error: CreateDummy "
                                       "DSERR_ALLOCATED: 8878000Ah\nCreate EAX2 object\n",
                                       mark),
                      std::string::npos);
            EXPECT_FALSE(dev.eaxAvailable());
            EXPECT_EQ(fake.count("Set"), 0);
            continue;
        }
        // The dummy's property set is reached and buffer #3 released before the first source
        // buffer exists. Each source (#4, #5) then reaches its property set through its 3D
        // interface.
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"QueryPropertySet Buffer #3", "Release Buffer #3",
                                            "CreateSoundBuffer", "QueryPropertySet Buffer3D #4",
                                            "CreateSoundBuffer", "QueryPropertySet Buffer3D #5"}));
        // The environment still reaches the listener through the kept property set.
        EXPECT_TRUE(dev.eaxAvailable());
        // Two sources lead to two Set calls on the fake.
        EXPECT_EQ(fake.count("Set"), 2);
        dev.ReleaseDevice();
        EXPECT_EQ(fake.liveObjects(), 0);
    }
}

TEST_F(TestDeviceTest, AnIndexOutsideTheListOpensNothing) {
    for (int32_t devices : {0, 2}) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        for (int i = 0; i < devices; ++i) fake.addDevice("Card");
        TestDevice dev(fake, text, host, [](uint32_t) {});
        // -1, the count itself, 40 and 1000000 all fall outside a list of 0 or 2 devices.
        for (int32_t index : {-1, devices, 40, 1000000}) {
            const size_t mark = text.text().size();
            EXPECT_EQ(dev.PrepareDevice(1, index, 44100, kMode2D), 0);
            // The device name is printed empty, hence the two spaces before "(44100)", and nothing
            // is opened.
            EXPECT_EQ(text.text().substr(mark),
                      format("\n\nAttempt Device:%d  (44100)  use2D\n"
                             "ERROR: Device %d is not in the device list\n",
                             index, index));
        }
        // With the selection outside the list, both source calls return 0.
        dev.setCurrentDevice(1000000);
        EXPECT_EQ(dev.CreateSources(2, 44100, kMode3DSoftware, false), 0);
        EXPECT_EQ(dev.CreateSource(200, 4, nullptr, 44100, kMode3DSoftware), 0);
        // Each added device is created once, during enumeration.
        EXPECT_EQ(fake.count("Create"), devices);  // the enumeration's only
        dev.ReleaseDevice();
    }
}

TEST_F(TestDeviceTest, AnInvalidSelectionLeavesTheSourceRateUnclamped) {
    system.addDevice("Speakers", "fake.so", FakeSoundSystem::plainCaps(100, 22050));
    prepared(kMode3DSoftware);
    // Index 5 is outside the one-device list, so the source rate of 44100 is passed through; index
    // 0 below clamps it to the device maximum of 22050.
    device->setCurrentDevice(5);
    ASSERT_EQ(device->CreateSources(1, 44100, kMode3DSoftware, false), 1);
    EXPECT_EQ(system.buffers().back()->format->samplesPerSec, 44100u);
    device->setCurrentDevice(0);
    ASSERT_EQ(device->CreateSources(1, 44100, kMode3DSoftware, false), 1);
    EXPECT_EQ(system.buffers().back()->format->samplesPerSec, 22050u);
}

TEST_F(TestDeviceTest, TheConnectionCheckAsksTheOpenDeviceAndLogsNothing) {
    system.addDevice("Speakers");
    build();
    // Nothing open: nothing to ask.
    EXPECT_EQ(device->CheckConnection(), api::kErrUninitialized);
    EXPECT_EQ(system.count("CheckConnection"), 0);
    ASSERT_EQ(device->PrepareDevice(7, 0, 44100, sound::kMode2D), 1);
    // After the preparation the fake has seen no CheckConnection, so the second check fails; the
    // third check fails too, so the failure keeps applying after it first triggers.
    system.fail("CheckConnection", 2, api::kErrBufferLost, true);
    const size_t mark = log.text().size();
    EXPECT_EQ(device->CheckConnection(), api::kOk);
    EXPECT_EQ(device->CheckConnection(), api::kErrBufferLost);
    EXPECT_EQ(device->CheckConnection(), api::kErrBufferLost);
    EXPECT_EQ(logSince(mark), "");
    device->ReleaseDevice();
    EXPECT_EQ(device->CheckConnection(), api::kErrUninitialized);
    // Three calls in all: the checks made before the preparation and after the release never reach
    // the fake.
    EXPECT_EQ(system.count("CheckConnection"), 3);
}

TEST_F(TestDeviceTest, ReleaseDeviceReleasesInOrderAndIsSafeTwice) {
    prepared(kModeEax);
    ASSERT_EQ(device->CreateSources(2, 44100, kModeEax, false), 1);
    ASSERT_EQ(device->PlayAll(), 1);
    const size_t first = system.calls().size();
    const Position before = device->source(0).position;
    device->ReleaseDevice();
    std::vector<std::string> released;
    const auto calls = system.calls();
    for (size_t i = first; i < calls.size(); ++i) {
        if (calls[i].name == "Release" || calls[i].name == "Stop") {
            released.push_back(calls[i].name + " " + calls[i].args);
        }
    }
    // Each source is stopped, then its property set, 3D, Buffer8 and base interfaces are released.
    // The dummy's property set (#3), the listener, the primary buffer and the device follow, the
    // device last.
    EXPECT_EQ(released,
              (std::vector<std::string>{
                  "Stop #4", "Release PropertySet #4", "Release Buffer3D #4", "Release Buffer8 #4",
                  "Release Buffer #4", "Stop #5", "Release PropertySet #5", "Release Buffer3D #5",
                  "Release Buffer8 #5", "Release Buffer #5", "Release PropertySet #3",
                  "Release Listener", "Release Primary", "Release Device"}));
    EXPECT_EQ(system.liveObjects(), 0);
    // Releasing draws a new position for the sources, even on a second release of an already
    // closed device.
    EXPECT_NE(device->source(0).position, before);

    const Position second = device->source(0).position;
    device->ReleaseDevice();
    EXPECT_NE(device->source(0).position, second);
    EXPECT_FALSE(device->eaxAvailable());
    EXPECT_EQ(system.liveObjects(), 0);
}

// build() with no device added: the device list is empty.
TEST_F(TestDeviceTest, ReleaseOnANeverOpenedDeviceOnlyDrawsNewPositions) {
    build();
    const size_t first = system.calls().size();
    const Position before = device->source(127).position;
    device->ReleaseDevice();
    device->ReleaseSource(127);
    device->ReleaseSource(128);
    // Releasing the device and sources 127 and 128 on a device never opened makes no call on the
    // fake.
    EXPECT_EQ(system.calls().size(), first);
    EXPECT_NE(device->source(127).position, before);
}

TEST_F(TestDeviceTest, DoneLogsAndClosesEverything) {
    prepared(kMode3DSoftware);
    ASSERT_EQ(device->CreateSources(3, 44100, kMode3DSoftware, false), 1);
    const size_t mark = log.text().size();
    device->Done();
    // Done() writes exactly this one line, and by the next check leaves nothing alive.
    EXPECT_EQ(logSince(mark), "Done()\n");
    EXPECT_EQ(system.liveObjects(), 0);
}

}  // namespace
}  // namespace loadprobe::sound
