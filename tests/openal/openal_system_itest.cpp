// The OpenAL sound system on the real machine: the device list, opening devices by GUID and
// the tone. Real playback devices may or may not open here; the software renderer always does.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "sound/openal/OpenAlDevice.h"
#include "sound/openal/OpenAlSystem.h"

namespace loadprobe::sound::openal {
namespace {

namespace api = loadprobe::sound::api;

// One enumeration callback's arguments, copied. hasGuid is false when the callback got a null
// GUID, as the default entry does, and guid is then left default-constructed.
struct Entry {
    bool hasGuid = false;
    Guid guid;
    std::string description;
    std::string module;
};

// Collects every entry by answering true to each callback. It copies the strings while the
// callback runs, so the entries do not depend on the pointers afterwards. It uses EXPECT rather
// than ASSERT, so a failing Enumerate still returns whatever was gathered.
std::vector<Entry> enumerate(api::SoundSystem& system) {
    std::vector<Entry> entries;
    EXPECT_EQ(system.Enumerate([&](const Guid* guid, const char* description, const char* module) {
        entries.push_back({guid != nullptr, guid ? *guid : Guid{}, description, module});
        return true;
    }),
              api::kOk);
    return entries;
}

TEST(OpenAlSystem, ListsTheDefaultEntryFirstAndTheSoftwareRendererLast) {
    auto system = makeOpenAlSoundSystem();
    const std::vector<Entry> entries = enumerate(*system);
    // At least two entries are needed: the default entry and the software renderer.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_FALSE(entries.front().hasGuid);
    EXPECT_FALSE(entries.front().description.empty());
    ASSERT_TRUE(entries.back().hasGuid);
    EXPECT_EQ(entries.back().description, "Software renderer (no output)");

    // Each playback device names the backend that plays it, the renderer itself.
    const std::set<std::string> backends = {"pipewire", "pulse", "jack", "alsa", "openal"};
    EXPECT_EQ(entries.back().module, "renderer");
    // GUID bytes are stored as vectors so that std::set can order them without relying on an
    // ordering of Guid itself.
    std::set<std::vector<uint8_t>> guids;
    // Starts at 1 to skip the default entry, which has no GUID.
    for (size_t i = 1; i < entries.size(); ++i) {
        ASSERT_TRUE(entries[i].hasGuid) << i;
        EXPECT_FALSE(entries[i].guid == api::kNullGuid) << entries[i].description;
        // The last entry is the renderer, whose module is "renderer" rather than a backend, so it
        // is exempt from the backend check.
        if (i + 1 < entries.size()) {
            EXPECT_EQ(backends.count(entries[i].module), 1u) << i;
        }
        guids.insert({entries[i].guid.bytes.begin(), entries[i].guid.bytes.end()});
    }
    // One GUID per entry after the default. For example, 4 entries must give 3 distinct GUIDs; a
    // duplicate would leave 2.
    EXPECT_EQ(guids.size(), entries.size() - 1) << "every device has its own GUID";
}

// Two separate systems are compared index by index, so the order of the list must be stable too,
// not only the set of GUIDs.
TEST(OpenAlSystem, GuidsAreStableAcrossEnumerationsAndSystems) {
    const std::vector<Entry> first = enumerate(*makeOpenAlSoundSystem());
    const std::vector<Entry> second = enumerate(*makeOpenAlSoundSystem());
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_EQ(first[i].guid, second[i].guid) << first[i].description;
        EXPECT_EQ(first[i].description, second[i].description);
    }
}

TEST(OpenAlSystem, AFalseAnswerEndsTheWalk) {
    auto system = makeOpenAlSoundSystem();
    int calls = 0;
    // Answering false at the first entry stops the walk, and Enumerate still reports kOk, so
    // stopping early is not an error.
    EXPECT_EQ(system->Enumerate([&](const Guid*, const char*, const char*) {
        ++calls;
        return false;
    }),
              api::kOk);
    EXPECT_EQ(calls, 1);
}

TEST(OpenAlSystem, OpensTheSoftwareRendererByItsGuid) {
    auto system = makeOpenAlSoundSystem();
    const std::vector<Entry> entries = enumerate(*system);
    std::unique_ptr<api::SoundDevice> device;
    ASSERT_EQ(system->Create(&entries.back().guid, device), api::kOk);
    // The cast checks the concrete type behind the abstract device before asking whether it is the
    // renderer.
    auto* renderer = dynamic_cast<OpenAlDevice*>(device.get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->isSoftwareRenderer());
}

// Each real device either opens or fails with the code the layer logs and skips.
TEST(OpenAlSystem, RealDevicesOpenOrFailWithNoDriver) {
    auto system = makeOpenAlSoundSystem();
    const std::vector<Entry> entries = enumerate(*system);
    // Skips the default entry (index 0) and the renderer (the last index). With only those two
    // entries, the loop does not run.
    for (size_t i = 1; i + 1 < entries.size(); ++i) {
        std::unique_ptr<api::SoundDevice> device;
        const api::Result r = system->Create(&entries[i].guid, device);
        EXPECT_TRUE(r == api::kOk || r == api::kErrNoDriver) << entries[i].description;
        // A device is handed back exactly when the result is kOk.
        EXPECT_EQ(device != nullptr, r == api::kOk);
    }
}

TEST(OpenAlSystem, UnknownGuidsAndUnopenableNamesFailWithNoDriver) {
    auto system = makeOpenAlSoundSystem();
    std::unique_ptr<api::SoundDevice> device;
    // A GUID that the test expects the list not to hold.
    const Guid unknown = api::makeGuid(0x12345678, 0x9ABC, 0xDEF0, 0x0123456789ABCDEF);
    EXPECT_EQ(system->Create(&unknown, device), api::kErrNoDriver);
    // Opening by name fails the same way as an unknown GUID, and after both failures no device is
    // left in the pointer.
    EXPECT_EQ(openPlaybackDevice("no such output device", device), api::kErrNoDriver);
    EXPECT_EQ(device, nullptr);
}

// The default entry opens something that mixes: the system default, else the renderer.
TEST(OpenAlSystem, TheDefaultEntryAlwaysOpens) {
    auto system = makeOpenAlSoundSystem();
    std::unique_ptr<api::SoundDevice> device;
    // A null GUID selects the default entry.
    ASSERT_EQ(system->Create(nullptr, device), api::kOk);
    DeviceCaps caps;
    EXPECT_EQ(device->GetCaps(caps), api::kOk);
    // A positive count of 3D buffers is taken as evidence that the opened device mixes.
    EXPECT_GT(caps.dwMaxHw3DAllBuffers, 0u);
}

TEST(Tone, BlocksForItsLengthWhetherOrNotItIsHeard) {
    // 0 Hz is included: a tone that cannot be heard must still block for the full 60 ms, measured
    // on the steady clock.
    for (const uint32_t hz : {1000u, 0u}) {
        const auto start = std::chrono::steady_clock::now();
        playTone(hz, 60);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60)) << hz;
    }
}

}  // namespace
}  // namespace loadprobe::sound::openal
