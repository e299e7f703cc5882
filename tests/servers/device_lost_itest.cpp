// A sound server lost or hung while loadprobe-cli measures on it: the run fails with the device
// named in the run log and nothing saved, within the bound of the sound calls, and a stop
// asked for while the server hangs ends the program at once rather than after that bound.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "servers/ServerTest.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr const char* kLog = "Vestrel3dSoundBench.log";
constexpr const char* kLost = "the device was lost during the measurement";
// Names the bound of every sound call in milliseconds (sound/openal/BoundedCall.h).
constexpr const char* kBoundVariable = "LOADPROBE_SOUND_CALL_BOUND_MS";
// Ample for a program that ends once asked to stop, and far short of a sound call waiting out
// its bound or the server's own time-outs.
constexpr std::chrono::seconds kStopPatience{30};

size_t occurrences(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

class DeviceLostTest : public ServerTest {
protected:
    // loadprobe-cli on the server's device, each sound call bounded at boundMs.
    std::unique_ptr<StartedProgram> start(std::vector<std::string> args, int boundMs) {
        ProgramEnvironment environment = server->environment();
        environment.set.push_back(std::string(kBoundVariable) + "=" + std::to_string(boundMs));
        const ProgramRun listing =
            runProgram(LOADPROBE_CLI, {"--list-devices"}, environment, {{}, kServerTestPatience});
        device = deviceIndexOf(listing.out, probeDevice());
        EXPECT_FALSE(device.empty()) << listing.out << listing.err;
        args.insert(args.end(), {"--device", device, "--buffers", "4"});
        auto cli = std::make_unique<StartedProgram>(LOADPROBE_CLI, args, environment);
        EXPECT_TRUE(cli->started());
        return cli;
    }

    // Waits until the run log says the sources of the nth mode are being made: the device is
    // open and the mode measures next.
    static bool awaitMode(int nth) {
        for (auto end = std::chrono::steady_clock::now() + kServerTestPatience;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
            if (occurrences(readFile(kLog), "Allocating fixed buffers") >=
                static_cast<size_t>(nth)) {
                return true;
            }
        }
        return false;
    }

    // The failure a lost device ends the run with.
    void expectLostRun(const ProgramRun& run) {
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("The sound device was lost during the tests"));
        const std::string log = readFile(kLog);
        EXPECT_THAT(log, HasSubstr("ERROR: Device " + device + " "));
        EXPECT_THAT(log, HasSubstr(kLost));
        EXPECT_THAT(log, HasSubstr("Terminate AudioThread\r\nDone()\r\n"));
        EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
    }

    std::string device;
};

TEST_P(DeviceLostTest, AServerKilledDuringTheLastModeFailsTheRunUnsaved) {
    auto cli = start({"--modes", "2d,3dsw", "--time", "2"}, 5000);
    ASSERT_TRUE(awaitMode(2)) << readFile(kLog);
    // A JACK server ends on SIGTERM: one killed outright keeps its place in JACK's machine-wide
    // registry, which holds eight servers, and the other tests' servers would find it full.
    server->signalAll(GetParam() == ServerKind::Jack ? SIGTERM : SIGKILL);
    const ProgramRun run = cli->wait(kServerTestPatience);
    expectLostRun(run);
    // The first mode was measured before the server went; the second found it gone.
    EXPECT_THAT(readFile(kLog), HasSubstr("Test2\r\n"));
}

TEST_P(DeviceLostTest, AServerThatHangsFailsTheRunAfterTheBound) {
    // The mode would run 6 s more; a server that takes nothing for 1.5 s is lost long before.
    auto cli = start({"--modes", "2d", "--time", "6"}, 1500);
    ASSERT_TRUE(awaitMode(1)) << readFile(kLog);
    server->signalAll(SIGSTOP);
    const ProgramRun run = cli->wait(kServerTestPatience);
    server->signalAll(SIGCONT);
    expectLostRun(run);
}

TEST_P(DeviceLostTest, AStopWhileTheServerHangsEndsTheRunAtOnce) {
    // A bound far beyond the test's patience: the program can only end in time through the stop.
    auto cli = start({"--modes", "2d", "--time", "6"}, 3600 * 1000);
    ASSERT_TRUE(awaitMode(1)) << readFile(kLog);
    server->signalAll(SIGSTOP);
    cli->signal(SIGINT);
    const ProgramRun run = cli->wait(kStopPatience);
    server->signalAll(SIGCONT);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("loadprobe-cli: run stopped by SIGINT; the unfinished run is not saved"));
    EXPECT_THAT(readFile(kLog), HasSubstr("Terminate AudioThread\r\nDone()\r\n"));
    EXPECT_EQ(files(), (std::vector<std::string>{kLog}));
}

LOADPROBE_EVERY_SERVER(DeviceLostTest);

}  // namespace
}  // namespace loadprobe::testing
