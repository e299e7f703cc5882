#pragma once

// A test against one real sound server of each kind: the server starts before the test and
// goes after it; cli() runs loadprobe-cli as a user of that server would.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/SoundServers.h"
#include "support/TempDir.h"

namespace loadprobe::testing {

// How long a test waits for a program before it kills it and fails.
inline constexpr std::chrono::seconds kServerTestPatience{120};

// The index of the first device whose listing line holds `text`, empty where none does.
inline std::string deviceIndexOf(const std::string& listing, const std::string& text) {
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) return line.substr(0, line.find('\t'));
    }
    return {};
}

class ServerTest : public TempDirTest, public ::testing::WithParamInterface<ServerKind> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        server = std::make_unique<SoundServer>(GetParam(), sinks());
        ASSERT_TRUE(server->started()) << serverKindName(GetParam()) << ": " << server->whyNot();
    }
    void TearDown() override {
        server.reset();
        TempDirTest::TearDown();
    }

    // The null sinks the server starts with; JACK has its one output whatever this says.
    virtual std::vector<NullSink> sinks() const { return {{"probe", "Probe"}}; }

    // What the server's one device is called in a listing.
    std::string probeDevice() const {
        return GetParam() == ServerKind::Jack ? "JACK Default" : "Probe";
    }

    ProgramRun cli(std::vector<std::string> args) const {
        return runProgram(LOADPROBE_CLI, std::move(args), server->environment(),
                          {{}, kServerTestPatience});
    }

    std::unique_ptr<SoundServer> server;
};

inline std::string serverTestName(const ::testing::TestParamInfo<ServerKind>& info) {
    return serverKindName(info.param);
}

#define LOADPROBE_EVERY_SERVER(Suite)                                                      \
    INSTANTIATE_TEST_SUITE_P(                                                              \
        Servers, Suite,                                                                    \
        ::testing::Values(ServerKind::PipeWire, ServerKind::PulseAudio, ServerKind::Jack), \
        serverTestName)

}  // namespace loadprobe::testing
