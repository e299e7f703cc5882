/*
 * Exercises EaxSupport on a fake property set. Each ProbeEaxN queries a fixed list of property ids
 * in order and passes only when every id answers with a non-negative result and both get and set
 * support, stopping at the first that does not, while SetEnvironment writes one value to the EAX2
 * set. The fake records every QuerySupport and Set as a "set id ..." string, and the tests compare
 * those lists whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sound/EaxSupport.h"
#include "support/FakeSoundSystem.h"

namespace loadprobe::sound {
namespace {

using testing::FakeDeviceSpec;
using testing::FakeSoundSystem;

// The property set of a probe buffer on the fake's first device.
class EaxSupportTest : public ::testing::Test {
protected:
    FakeSoundSystem system;
    FakeDeviceSpec& spec = system.addDevice("Card");
    std::unique_ptr<api::SoundDevice> device;
    std::unique_ptr<api::SoundBuffer> buffer;
    std::unique_ptr<api::PropertySet> propertySet;

    // Opens the device, the probe buffer and its property set only on the first call, so later
    // calls wrap the same property set and spec answers changed afterwards still reach it.
    EaxSupport eax() {
        if (!propertySet) {
            EXPECT_EQ(system.Create(&spec.guid, device), api::kOk);
            EXPECT_EQ(device->CreateSoundBuffer(kEaxProbeBufferDesc, buffer), api::kOk);
            EXPECT_EQ(buffer->QueryPropertySet(propertySet), api::kOk);
        }
        return EaxSupport(propertySet.get());
    }
};

TEST_F(EaxSupportTest, AsksThePropertyIdsInTheirFixedOrder) {
    EaxSupport support = eax();
    EXPECT_TRUE(support.ProbeEax1());
    EXPECT_TRUE(support.ProbeEax2());
    EXPECT_TRUE(support.ProbeEax3());
    EXPECT_TRUE(support.ProbeEax4());

    // EAX1 asks id 0 only and EAX2 asks ids 0 to 15 in order; EAX3's order is not numeric, so it
    // is spelled out, and EAX4 asks one id in each of six sets.
    std::vector<std::string> expected = {"EAX1 0"};
    for (int id = 0; id <= 15; ++id) expected.push_back("EAX2 " + std::to_string(id));
    for (int id :
         {0, 1, 5, 6, 7, 24, 8, 9, 10, 11, 12, 14, 15, 2, 3, 4, 21, 22, 23, 17, 18, 19, 20, 25}) {
        expected.push_back("EAX3 " + std::to_string(id));
    }
    for (const char* set : {"EAX4Context 1", "EAX4Slot0 65537", "EAX4Slot1 65537",
                            "EAX4Slot2 65537", "EAX4Slot3 65537", "EAX4Source 1"}) {
        expected.push_back(set);
    }
    EXPECT_EQ(system.argsOf("QuerySupport"), expected);
}

TEST_F(EaxSupportTest, AnIdPassesOnlyWithANonNegativeResultAndBothGetAndSet) {
    struct Case {
        api::Result result;
        uint32_t support;
        bool passes;
    };
    // A positive result such as 1 still passes, as does a support mask with bits beyond get and
    // set (0x7); either bit alone or a negative result fails.
    const Case cases[] = {
        {api::kOk, api::kSupportGet | api::kSupportSet, true},
        {1, api::kSupportGet | api::kSupportSet, true},
        {api::kOk, 0x7, true},
        {api::kOk, api::kSupportGet, false},
        {api::kOk, api::kSupportSet, false},
        {api::kErrUnsupported, api::kSupportGet | api::kSupportSet, false},
    };
    EaxSupport support = eax();
    for (const Case& c : cases) {
        // The same ids are answered anew in each round, so the one support object sees each case
        // in turn.
        spec.answer("EAX2", 9, c.result, c.support);
        spec.answer("EAX3", 9, c.result, c.support);
        spec.answer("EAX4Slot2", 0x10001, c.result, c.support);
        EXPECT_EQ(support.ProbeEax2(), c.passes) << c.result << " " << c.support;
        EXPECT_EQ(support.ProbeEax3(), c.passes) << c.result << " " << c.support;
        EXPECT_EQ(support.ProbeEax4(), c.passes) << c.result << " " << c.support;
    }
}

TEST_F(EaxSupportTest, Eax1NeedsExactlyZero) {
    EaxSupport support = eax();
    // EAX1 is stricter than the others: the positive result 1 that passes for EAX2 fails here.
    spec.answer("EAX1", 0, 1, api::kSupportGet | api::kSupportSet);
    EXPECT_FALSE(support.ProbeEax1());
    spec.answer("EAX1", 0, api::kOk, api::kSupportGet);
    EXPECT_FALSE(support.ProbeEax1());
    spec.answer("EAX1", 0, api::kOk, api::kSupportGet | api::kSupportSet);
    EXPECT_TRUE(support.ProbeEax1());
}

TEST_F(EaxSupportTest, AProbeStopsAtTheFirstIdThatFails) {
    spec.answer("EAX2", 4, api::kErrGeneric, 0);
    spec.answer("EAX3", 24, api::kOk, api::kSupportSet);
    EaxSupport support = eax();
    EXPECT_FALSE(support.ProbeEax2());
    EXPECT_FALSE(support.ProbeEax3());
    const std::vector<std::string> asked = system.argsOf("QuerySupport");
    // EAX2 stops after ids 0 to 4, five queries; EAX3 stops at 24, the sixth id of its list, so 5
    // + 6 queries in all.
    EXPECT_EQ(asked.size(), 5u + 6u);
    EXPECT_EQ(asked[4], "EAX2 4");
    EXPECT_EQ(asked.back(), "EAX3 24");
}

TEST_F(EaxSupportTest, SetEnvironmentSendsTheValueAsFourBytesToTheEax2Environment) {
    EaxSupport support = eax();
    // The failure of the first Set is not reported by SetEnvironment, and the second Set still
    // goes out.
    system.fail("Set", 1, api::kErrGeneric);  // ignored
    support.SetEnvironment(25);
    support.SetEnvironment(3);
    // Each value goes to EAX2 id 11 as 4 bytes, with an empty instance.
    EXPECT_EQ(system.argsOf("Set"), (std::vector<std::string>{"EAX2 11 instance=0/0 value=25/4",
                                                              "EAX2 11 instance=0/0 value=3/4"}));
}

TEST(EaxSupport, WithoutAPropertySetEveryProbeAnswersFalse) {
    // A default-constructed EaxSupport holds no property set; SetEnvironment is still called to
    // show it can be called without one.
    EaxSupport support;
    EXPECT_FALSE(support.hasPropertySet());
    EXPECT_FALSE(support.ProbeEax1());
    EXPECT_FALSE(support.ProbeEax2());
    EXPECT_FALSE(support.ProbeEax3());
    EXPECT_FALSE(support.ProbeEax4());
    support.SetEnvironment(25);
}

}  // namespace
}  // namespace loadprobe::sound
