/*
 * Checks how PulseAudio sinks become OpenAL device entries: openAlSinkNames orders them and makes
 * each display name unique, isPipeWireServer reads the server's name, and the GUID helpers keep
 * sink identifiers apart from other devices'.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/openal/DeviceGuid.h"
#include "sound/openal/PulseServer.h"

namespace loadprobe::sound::openal {
namespace {

// Joins each entry as display=sink, so one comparison checks both fields and a failure prints them
// side by side.
std::vector<std::string> displayNames(const std::vector<NamedSink>& named) {
    std::vector<std::string> names;
    for (const NamedSink& sink : named) names.push_back(sink.displayName + "=" + sink.sinkName);
    return names;
}

TEST(SinkNames, FirstSinkLeadsAndSharedDescriptionsAreNumbered) {
    // Three sinks share "Twin", one already carries the "Twin #2" that numbering would produce,
    // and one description is non-ASCII UTF-8, which must pass through unchanged.
    const std::vector<PulseSink> sinks = {{"a", "Twin"},
                                          {"s", "St\xc3\xa9r\xc3\xa9o"},
                                          {"b", "Twin"},
                                          {"c", "Twin #2"},
                                          {"d", "Twin"}};
    struct Case {
        std::string first;
        std::vector<std::string> names;
    };
    // In case c, sink c leads with its own "Twin #2", so a keeps "Twin" and b, finding #2 taken,
    // becomes #3 and d #4.
    const Case cases[] = {
        {"a", {"Twin=a", "St\xc3\xa9r\xc3\xa9o=s", "Twin #2=b", "Twin #2 #2=c", "Twin #3=d"}},
        // The default moved: the numbers follow it, the sinks do not.
        {"b", {"Twin=b", "Twin #2=a", "St\xc3\xa9r\xc3\xa9o=s", "Twin #2 #2=c", "Twin #3=d"}},
        {"c", {"Twin #2=c", "Twin=a", "St\xc3\xa9r\xc3\xa9o=s", "Twin #3=b", "Twin #4=d"}},
        // No stream could land (PULSE_SINK names a missing sink): the server's order.
        {"gone", {"Twin=a", "St\xc3\xa9r\xc3\xa9o=s", "Twin #2=b", "Twin #2 #2=c", "Twin #3=d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(displayNames(openAlSinkNames(sinks, c.first)), c.names);
    }
}

TEST(SinkNames, PipeWireIsToldFromItsServerName) {
    EXPECT_TRUE(isPipeWireServer("PulseAudio (on PipeWire 0.3.65)"));
    EXPECT_FALSE(isPipeWireServer("pulseaudio"));
    EXPECT_FALSE(isPipeWireServer(""));
}

TEST(SinkNames, ASinkKeepsItsIdentifierApartFromADeviceOfTheSameName) {
    EXPECT_EQ(guidForSink("a"), guidForSink("a"));
    EXPECT_FALSE(guidForSink("a") == guidForSink("b"));
    EXPECT_FALSE(guidForSink("Twin") == guidForPlaybackDevice("Twin"));
    EXPECT_FALSE(guidForSink("software") == softwareRendererGuid());
}

}  // namespace
}  // namespace loadprobe::sound::openal
