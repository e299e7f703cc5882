// What a device is called and which device a name plays into, against real servers: each
// listed name ends in the backend that plays it, two sinks of one description keep their own
// names whatever the default sink, listing opens each device once and prints nothing, and a
// machine whose server is down says so instead of measuring the renderer silently.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "servers/ServerTest.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;

const std::string kStereo = "St\xc3\xa9r\xc3\xa9o";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The second column of each listing line: the device's displayed name.
std::vector<std::string> listedNames(const std::string& listing) {
    std::vector<std::string> names;
    for (const std::string& line : linesOf(listing)) {
        const size_t start = line.find('\t') + 1;
        names.push_back(line.substr(start, line.find('\t', start) - start));
    }
    return names;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceIdentity : public ServerTest {
protected:
    std::vector<NullSink> sinks() const override {
        return {{"a", "Twin"}, {"b", "Twin"}, {"s", kStereo}};
    }

    const char* backend() const {
        switch (GetParam()) {
            case ServerKind::PipeWire:
                return " (pipewire)";
            case ServerKind::PulseAudio:
                return " (pulse)";
            case ServerKind::Jack:
                return " (jack)";
        }
        return "";
    }

    // The server's sinks by their index, as its sink-inputs name them.
    std::map<std::string, std::string> sinkNamesByIndex() const {
        std::map<std::string, std::string> names;
        for (const std::string& line : linesOf(server->control({"list", "short", "sinks"}).out)) {
            const size_t tab = line.find('\t');
            names[line.substr(0, tab)] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        }
        return names;
    }

    // The sinks the server's streams play into now, by name.
    std::set<std::string> sinksPlayedInto() const {
        const std::map<std::string, std::string> byIndex = sinkNamesByIndex();
        std::set<std::string> played;
        for (const std::string& line : linesOf(server->control({"list", "sink-inputs"}).out)) {
            const size_t at = line.find("Sink: ");
            // A stream PipeWire has not linked yet names no sink of the list.
            if (at == std::string::npos) continue;
            const auto sink = byIndex.find(line.substr(at + 6));
            if (sink != byIndex.end()) played.insert(sink->second);
        }
        return played;
    }

    // Runs a short measurement on `device` and answers the sinks its streams played into for
    // most of the run: the listing at start-up opens every device for a moment, and the tone at
    // the end plays on the default sink, while the run's own stream plays for seconds.
    std::set<std::string> runAndWatch(const std::string& device, std::string& results) {
        std::ofstream("run.out").close();
        StartedProgram run(LOADPROBE_CLI,
                           {"--device", device, "--modes", "2d", "--buffers", "2", "--time", "2"},
                           server->environment(), "run.out");
        std::map<std::set<std::string>, int> seen;
        for (int look = 0; look < 600 && readWhole("run.out").find("Saved ") == std::string::npos;
             ++look) {
            const std::set<std::string> now = sinksPlayedInto();
            if (!now.empty()) ++seen[now];
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::set<std::string> most;
        int longest = 0;
        for (const auto& [sinks, looks] : seen) {
            if (looks > longest) {
                most = sinks;
                longest = looks;
            }
        }
        const ProgramRun ended = run.wait(kServerTestPatience);
        EXPECT_EQ(ended.status, 0) << ended.err;
        const std::string out = readWhole("run.out");
        const size_t saved = out.find("Saved ");
        if (saved != std::string::npos) {
            results = readWhole(out.substr(saved + 6, out.find('\n', saved) - saved - 6));
        }
        return most;
    }
};

TEST_P(DeviceIdentity, TheListingNamesEachDeviceOnceWithItsBackendAndPrintsNothing) {
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    // No JACK server runs beside a PulseAudio server here: JACK's library stays quiet too.
    EXPECT_EQ(listing.err, "");
    std::vector<std::string> expected = {"Twin", "Twin #2", kStereo};
    if (GetParam() == ServerKind::Jack) expected = {"JACK Default"};
    for (std::string& name : expected) name += backend();
    expected.push_back("Software renderer (no output) (renderer)");
    EXPECT_EQ(listedNames(listing.out), expected);
}

TEST_P(DeviceIdentity, ListingOpensEachDeviceOnce) {
    if (GetParam() == ServerKind::Jack) GTEST_SKIP() << "JACK has one device";
    std::ofstream("events.out").close();
    StartedProgram watch("/usr/bin/pactl", {"subscribe"}, server->environment(), "events.out");
    // The subscription is in place once it reports the sink added here.
    ASSERT_TRUE(server->addSink({"marker", "Marker"}));
    for (int look = 0; look < 200 && readWhole("events.out").find("on sink") == std::string::npos;
         ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    // A moment for the server's last events to reach the subscription.
    server->control({"info"});
    watch.signal(SIGTERM);
    watch.wait(kServerTestPatience);
    const std::string events = readWhole("events.out");
    size_t streams = 0;
    for (size_t at = events.find("'new' on sink-input"); at != std::string::npos;
         at = events.find("'new' on sink-input", at + 1)) {
        ++streams;
    }
    // OpenAL Soft's pulse backend plays one stream while it lists the sinks, and two for each
    // device it opens (the stream it opens with, and the one its reset makes). Four sinks:
    // listing them again for each device would add a listing stream per device.
    EXPECT_LE(streams, 1u + 2u * 4u) << events;
    EXPECT_GE(streams, 4u) << events;
}

TEST_P(DeviceIdentity, EachTwinPlaysIntoItsOwnSinkWhateverTheDefault) {
    if (GetParam() == ServerKind::Jack) GTEST_SKIP() << "JACK has one device";
    for (const std::string defaultSink : {"a", "b"}) {
        ASSERT_TRUE(server->setDefaultSink(defaultSink));
        for (const auto& [name, sink] :
             {std::pair<std::string, std::string>{"Twin", "a"}, {"Twin #2", "b"}}) {
            SCOPED_TRACE("default " + defaultSink + ", --device '" + name + "'");
            std::string results;
            EXPECT_EQ(runAndWatch(name, results), std::set<std::string>{sink});
            EXPECT_THAT(results, HasSubstr("<DeviceName>" + name + backend() + "</DeviceName>"));
        }
    }
}

LOADPROBE_EVERY_SERVER(DeviceIdentity);

class NoServer : public TempDirTest {
protected:
    ProgramRun cli(std::vector<std::string> args) const {
        return runProgram(LOADPROBE_CLI, std::move(args), down_.environment(),
                          {{}, kServerTestPatience});
    }

private:
    NoSoundServer down_;
};

TEST_F(NoServer, TheListingShowsOnlyTheRendererAndPrintsNothing) {
    const ProgramRun listing = cli({"--list-devices"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.err, "");
    EXPECT_EQ(listedNames(listing.out),
              std::vector<std::string>{"Software renderer (no output) (renderer)"});
}

TEST_F(NoServer, ANamedDeviceIsRefusedWithTheCandidates) {
    const ProgramRun run = cli({"--device", "Twin", "--time", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "loadprobe-cli: --device 'Twin' names no device; the devices are:\n"
              "  0\tSoftware renderer (no output) (renderer)\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(NoServer, DeviceZeroMeasuresTheRendererAndSaysSo) {
    const ProgramRun run = cli({"--device", "0", "--modes", "2d", "--buffers", "2", "--time", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("loadprobe-cli: no sound server answered: device 0 is the "
                                   "software renderer, which mixes but plays nothing\n"));
    const size_t saved = run.out.find("Saved ");
    ASSERT_NE(saved, std::string::npos) << run.out;
    EXPECT_THAT(readWhole(run.out.substr(saved + 6, run.out.find('\n', saved) - saved - 6)),
                HasSubstr("<DeviceName>Software renderer (no output) (renderer)</DeviceName>"));
}

}  // namespace
}  // namespace loadprobe::testing
