#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/DeviceChoice.h"

namespace loadprobe::cli {
namespace {

// Listed as OpenAL Soft names two sinks of one description, with a non-ASCII one between.
sound::DeviceList devices(const std::vector<std::string>& descriptions) {
    sound::DeviceList list;
    for (const std::string& description : descriptions) {
        sound::DeviceInfo& info = list.entries[static_cast<size_t>(list.count++)];
        info.description = description;
        info.displayName =
            description + (description.rfind("Software", 0) == 0 ? " (renderer)" : " (pulse)");
    }
    return list;
}

TEST(DeviceChoice, ANamePicksOneDeviceOrNamesTheCandidates) {
    const sound::DeviceList list =
        devices({"Twin", "St\xc3\xa9r\xc3\xa9o", "Twin #2", "Software renderer (no output)"});
    const std::vector<int32_t> all{0, 1, 2, 3};
    struct Case {
        std::string name;
        int32_t index;
        bool ambiguous;
        std::vector<int32_t> candidates;
    };
    const Case cases[] = {
        // Exact, by description or displayed name: an exact match wins over beginnings.
        {"Twin", 0, false, {}},
        {"Twin #2", 2, false, {}},
        {"Twin #2 (pulse)", 2, false, {}},
        {"Software renderer (no output) (renderer)", 3, false, {}},
        // The beginning of one device's name.
        {"Twin #", 2, false, {}},
        {"Soft", 3, false, {}},
        {"St\xc3\xa9", 1, false, {}},
        {"St\xc3\xa9r\xc3\xa9o (pulse)", 1, false, {}},
        // The beginning of several.
        {"Tw", -1, true, {0, 2}},
        {"T", -1, true, {0, 2}},
        // No device: every device is a candidate. Case and accents count.
        {"twin", -1, false, all},
        {"Stereo", -1, false, all},
        {"Twin (jack)", -1, false, all},
        {"Twin  ", -1, false, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceChoice choice = chooseDevice(list, c.name);
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.ambiguous, c.ambiguous);
        EXPECT_EQ(choice.candidates, c.candidates);
    }
}

TEST(DeviceChoice, TwoDevicesOfOneExactNameAreAmbiguous) {
    const sound::DeviceList list = devices({"Twin", "Twin"});
    const DeviceChoice choice = chooseDevice(list, "Twin");
    EXPECT_EQ(choice.index, -1);
    EXPECT_TRUE(choice.ambiguous);
    EXPECT_EQ(choice.candidates, (std::vector<int32_t>{0, 1}));
}

TEST(DeviceChoice, AnEmptyListHasNoCandidate) {
    const DeviceChoice choice = chooseDevice(sound::DeviceList{}, "Twin");
    EXPECT_EQ(choice.index, -1);
    EXPECT_FALSE(choice.ambiguous);
    EXPECT_TRUE(choice.candidates.empty());
}

}  // namespace
}  // namespace loadprobe::cli
