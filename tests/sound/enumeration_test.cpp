/*
 * Drives EnumerateDevices over a fake sound system and checks the DeviceList it fills and the text
 * it logs. For each device the walk opens it, reads its caps, probes EAX support through a 40-byte
 * probe buffer's property set, records a DeviceInfo and logs one "DeviceN:" line, then releases
 * what it opened. Failures when opening or reading caps skip the device, probe failures end the
 * walk, and an exception leaves a count of -1. Each run ends with the enumerate result line and a
 * blank line, and most tests check that no fake object stays alive.
 */
#include "sound/Enumeration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeSoundSystem.h"
#include "support/RecordingHost.h"
#include "support/RecordingTextLog.h"

namespace loadprobe::sound {
namespace {

using testing::FakeSoundSystem;

class EnumerationTest : public ::testing::Test {
protected:
    FakeSoundSystem system;
    testing::RecordingTextLog log;
    testing::RecordingHost host;
    DeviceList list;

    void enumerate() { EnumerateDevices(system, log, host, list); }
    // Builds the expected log line: name and module, two blanks, the two buffer counts, then 1 or
    // 0 for EAX2.
    static std::string listed(int index, const std::string& name, int buffers, int buffers3d,
                              int eax2) {
        return "Device" + std::to_string(index) + ": " + name +
               " (fake.so)  buffers: " + std::to_string(buffers) + ", buffers3d " +
               std::to_string(buffers3d) + ", haveEAX2: " + std::to_string(eax2) + "\n";
    }
};

TEST_F(EnumerationTest, NoDeviceLeavesAnEmptyListAndTwoLogTexts) {
    enumerate();
    EXPECT_EQ(list.count, 0);
    // With no device only the header and the final result line are logged.
    EXPECT_EQ(log.text(), "Enumerating:\nDirectSoundEnumerate: Ok\n\n");
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(EnumerationTest, ListsEachDeviceWithItsRecordAndOneLogLine) {
    system.addDefaultEntry();
    auto caps = FakeSoundSystem::plainCaps(4000, 96000, 300, 2);
    system.addDevice("Speakers", "fake.so", caps);
    // Headset refuses EAX2 id 3, so its EAX2 probe fails while its EAX3 probe still passes.
    const Guid headset =
        system.addDevice("Headset", "fake.so", FakeSoundSystem::plainCaps(100, 48000, 2, 300))
            .answer("EAX2", 3, api::kErrUnsupported, 0)
            .guid;
    enumerate();

    ASSERT_EQ(list.count, 2);
    const DeviceInfo& first = list.entries[0];
    EXPECT_EQ(first.displayName, "Speakers (fake.so)");
    EXPECT_EQ(first.description, "Speakers");
    EXPECT_EQ(first.buffers, 2u);
    // The 300 free buffers are capped at 128 in the record, while caps keeps the raw 300, as the
    // next check shows.
    EXPECT_EQ(first.buffers3d, 128u);
    EXPECT_EQ(first.minSampleRate, 4000u);
    EXPECT_EQ(first.maxSampleRate, 96000u);
    EXPECT_TRUE(first.haveEAX1 && first.haveEAX2 && first.haveEAX3 && first.haveEAX4);
    EXPECT_EQ(first.caps.dwFreeHw3DAllBuffers, 300u);
    const DeviceInfo& second = list.entries[1];
    EXPECT_EQ(second.guid, headset);
    EXPECT_EQ(second.buffers, 128u);
    EXPECT_EQ(second.buffers3d, 2u);
    EXPECT_FALSE(second.haveEAX2);
    EXPECT_TRUE(second.haveEAX3);

    EXPECT_EQ(log.text(), "Enumerating:\n" + listed(0, "Speakers", 2, 128, 1) +
                              listed(1, "Headset", 128, 2, 0) + "DirectSoundEnumerate: Ok\n\n");
    // The default entry added first is skipped without being opened, so only the two real devices
    // are created.
    EXPECT_EQ(system.argsOf("Create"), (std::vector<std::string>{"device0", "device1"}));
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(EnumerationTest, KeepsTheModuleAndTheOutputAsTheDeviceAnswers) {
    // A device that reports output details has them copied into its record; one that does not
    // leaves its OutputInfo zeroed.
    system.addDevice("Sink", "pulse").output = OutputInfo{48000, 1024, 255, false};
    system.addDevice("Quiet", "jack");
    enumerate();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[0].module, "pulse");
    EXPECT_EQ(list.entries[0].output.mixingRate, 48000u);
    EXPECT_EQ(list.entries[0].output.periodFrames, 1024u);
    EXPECT_EQ(list.entries[0].output.voices, 255u);
    EXPECT_EQ(list.entries[1].module, "jack");
    EXPECT_EQ(list.entries[1].output.mixingRate, 0u) << "a device that cannot tell stays unknown";
}

// The reverb probe is a 3D buffer: on a device without a free 3D voice it could only fail,
// and it would end the walk.
TEST_F(EnumerationTest, ADeviceWithoutAFree3DVoiceIsListedWithoutTheReverbProbe) {
    system.addDevice("Full", "fake.so", FakeSoundSystem::plainCaps(100, 48000, 0, 0));
    system.addDevice("Next");
    enumerate();
    ASSERT_EQ(list.count, 2);
    EXPECT_FALSE(list.entries[0].haveEAX1 || list.entries[0].haveEAX2 || list.entries[0].haveEAX3 ||
                 list.entries[0].haveEAX4);
    EXPECT_TRUE(list.entries[1].haveEAX2);
    // One probe buffer in all: Full was never probed, and the walk went on to Next.
    EXPECT_EQ(system.count("CreateSoundBuffer"), 1);
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(EnumerationTest, TheDefaultEntryIsSkippedFirstAndEndsTheWalkLater) {
    // The first default entry is skipped but the second stops the walk, so B is never reached and
    // only A is opened.
    system.addDefaultEntry();
    system.addDevice("A");
    system.addDefaultEntry();
    system.addDevice("B");
    enumerate();
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].description, "A");
    EXPECT_EQ(system.count("Create"), 1);
}

TEST_F(EnumerationTest, ProbesInOrderEax2Eax3Eax1Eax4AndReleasesSetBufferDevice) {
    system.addDevice("A");
    enumerate();
    std::vector<std::string> sets;
    for (const std::string& args : system.argsOf("QuerySupport")) {
        // Each query is cut to its first four letters so the EAX4 sets collapse into one, and
        // consecutive repeats are merged to leave only the probe order.
        const std::string set = args.substr(0, args.find(' ')).substr(0, 4);
        if (sets.empty() || sets.back() != set) sets.push_back(set);
    }
    EXPECT_EQ(sets, (std::vector<std::string>{"EAX2", "EAX3", "EAX1", "EAX4"}));
    // Release runs in reverse of opening: property set, probe buffer, device.
    EXPECT_EQ(system.argsOf("Release"),
              (std::vector<std::string>{"PropertySet #1", "Buffer #1", "Device"}));
    // The probe buffer is 8-bit mono at 8000 Hz, so block align 1 and 8000 bytes a second, and it
    // is never played.
    EXPECT_EQ(system.argsOf("CreateSoundBuffer"),
              std::vector<std::string>{"size=36 flags=0x12 bytes=40 rate=8000 alg=null"});
    const auto probe = system.buffers().at(0);
    ASSERT_TRUE(probe->format.has_value());
    EXPECT_EQ(probe->format->channels, 1);
    EXPECT_EQ(probe->format->bitsPerSample, 8);
    EXPECT_EQ(probe->format->blockAlign, 1);
    EXPECT_EQ(probe->format->avgBytesPerSec, 8000u);
    EXPECT_EQ(probe->plays, 0);
}

TEST_F(EnumerationTest, Eax1WithASuccessCodeOtherThanZeroIsNotSupported) {
    // The result 1 counts as success for the other sets but makes EAX1 fail, and only for A.
    system.addDevice("A").answer("EAX1", 0, 1, api::kSupportGet | api::kSupportSet);
    system.addDevice("B");
    enumerate();
    EXPECT_FALSE(list.entries[0].haveEAX1);
    EXPECT_TRUE(list.entries[0].haveEAX2);
    EXPECT_TRUE(list.entries[1].haveEAX1);
}

TEST_F(EnumerationTest, AnOpenOrCapsFailureSkipsTheDeviceAndTheNextTakesItsIndex) {
    struct Case {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        {"Create", "DirectSound error: EnumerateDirectSoundCreate DSERR_NODRIVER: 88780078h\n"},
        {"GetCaps", "DirectSound error: EnumeratingCaps DSERR_NODRIVER: 88780078h\n"},
    };
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        DeviceList devices;
        fake.addDevice("A");
        const Guid b = fake.addDevice("B").guid;
        // The first Create or GetCaps fails, so A is dropped after its "Device0:" error line and B
        // is listed as Device0.
        fake.fail(c.call, 1, api::kErrNoDriver);
        EnumerateDevices(fake, text, host, devices);
        ASSERT_EQ(devices.count, 1) << c.call;
        EXPECT_EQ(devices.entries[0].description, "B");
        EXPECT_EQ(devices.entries[0].guid, b);
        EXPECT_EQ(text.text(), std::string("Enumerating:\nDevice0: ") + c.line +
                                   listed(0, "B", 64, 64, 1) + "DirectSoundEnumerate: Ok\n\n");
        EXPECT_EQ(fake.liveObjects(), 0);
    }
}

TEST_F(EnumerationTest, AProbeFailureEndsTheListAtTheDevicesBefore) {
    struct Case {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        {"CreateSoundBuffer", "DirectSound error: CreateDummy DSERR_OUTOFMEMORY: 8007000Eh\n"},
        {"QueryPropertySet",
         "DirectSound error: QueryInteface:IID_IKsPropertySet DSERR_OUTOFMEMORY: 8007000Eh\n"},
    };
    for (const Case& c : cases) {
        FakeSoundSystem fake;
        testing::RecordingTextLog text;
        DeviceList devices;
        fake.addDevice("A");
        fake.addDevice("B");
        fake.addDevice("C");
        // The second probe call fails, on B: A stays listed, B's error line ends the walk and C is
        // never opened, as the Create count of 2 shows.
        fake.fail(c.call, 2, api::kErrOutOfMemory);
        EnumerateDevices(fake, text, host, devices);
        EXPECT_EQ(devices.count, 1) << c.call;
        EXPECT_EQ(text.text(), "Enumerating:\n" + listed(0, "A", 64, 64, 1) + "Device1: " + c.line +
                                   "DirectSoundEnumerate: Ok\n\n");
        EXPECT_EQ(fake.count("Create"), 2);
        EXPECT_EQ(fake.liveObjects(), 0);
    }
}

TEST_F(EnumerationTest, KeepsAtMost32Devices) {
    // Forty devices, but the walk stops once 32 are kept; none is listed as Device32.
    for (int i = 0; i < 40; ++i) system.addDevice("D" + std::to_string(i));
    enumerate();
    EXPECT_EQ(list.count, 32);
    EXPECT_EQ(list.entries[31].description, "D31");
    EXPECT_EQ(system.count("Create"), 32);
    EXPECT_EQ(log.text().find("Device32"), std::string::npos);
}

TEST_F(EnumerationTest, CutsNamesTo255Characters) {
    const std::string longName(300, 'x');
    system.addDevice(longName);
    // displayName is the description followed by " (fake.so)", cut to 255 characters, so 250 y's
    // leave room for " (fak" only.
    system.addDevice(std::string(250, 'y'));
    enumerate();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[0].description, longName.substr(0, 255));
    EXPECT_EQ(list.entries[0].displayName, longName.substr(0, 255));
    EXPECT_EQ(list.entries[1].description, std::string(250, 'y'));
    EXPECT_EQ(list.entries[1].displayName, std::string(250, 'y') + " (fak");
}

TEST_F(EnumerationTest, AnExceptionLogsBeepsAndLeavesNoDevice) {
    system.addDevice("A");
    system.addDevice("B");
    // The throw comes from B's caps read, after A was listed; the exception text has no newline,
    // so the result line follows it directly.
    system.throwAt("GetCaps", 2);
    enumerate();
    // The exception resets the count to -1, so find(0) finds nothing although A was recorded, and
    // one beep of 1000, 10 is sounded.
    EXPECT_EQ(list.count, -1);
    EXPECT_EQ(list.find(0), nullptr);
    EXPECT_EQ(log.text(), "Enumerating:\n" + listed(0, "A", 64, 64, 1) +
                              "Device1: Exception during Enumeration process"
                              "DirectSoundEnumerate: Ok\n\n");
    EXPECT_EQ(host.beeps, (std::vector<testing::RecordedBeep>{{1000, 10}}));
    EXPECT_EQ(system.liveObjects(), 0);
}

TEST_F(EnumerationTest, AFailedEnumerationCallIsReportedAndKeepsTheCount) {
    system.addDevice("A");
    // The failed enumerate call is logged with its error, yet the device already listed stays
    // counted and the closing line still reads Ok.
    system.fail("Enumerate", 1, api::kErrGeneric);
    enumerate();
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(log.text(), "Enumerating:\n" + listed(0, "A", 64, 64, 1) +
                              "DirectSound error: DirectSoundEnumerate DSERR_GENERIC: 80004005h\n"
                              "DirectSoundEnumerate: Ok\n\n");
}

}  // namespace
}  // namespace loadprobe::sound
