// The server's share beside each set, measured on a real PulseAudio server, against the
// server's processor time the kernel shows the test; the software renderer has no server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "servers/ServerTest.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char* const kHeader =
    "mode\tsources\tsample_rate\tsamples\tmean_load_percent\tbenchmark_cpu_percent\t"
    "server_cpu_percent";

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// The tab-separated fields of the set line of that mode; empty when there is none.
std::vector<std::string> setLine(const std::string& out, const std::string& mode) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(mode + "\t")) return fieldsOf(line);
    }
    return {};
}

// utime + stime of the process in seconds, from the kernel's /proc/<pid>/stat: the 12th and
// 13th fields after the name's closing parenthesis.
double processSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 11; ++i) fields >> field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double serverSeconds(const SoundServer& server) {
    double seconds = 0;
    for (const pid_t pid : server.processes()) seconds += processSeconds(pid);
    return seconds;
}

int allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

class ServerShareTest : public ServerTest {};

TEST_P(ServerShareTest, TheServersShareAgreesWithItsProcessorTimeAndTheRendererHasNone) {
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::string index = deviceIndexOf(listing.out, probeDevice());
    ASSERT_FALSE(index.empty()) << listing.out;

    const double before = serverSeconds(*server);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run =
        cli({"--device", index, "--modes", "2d", "--buffers", "32", "--time", "2", "--verbose"});
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double used = serverSeconds(*server) - before;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(std::string(kHeader) + "\n"));
    EXPECT_THAT(run.err, HasSubstr("server share from the processes " +
                                   std::to_string(server->mixer()) + " (pulseaudio)"));

    const std::vector<std::string> set = setLine(run.out, "DirectSound 2D");
    ASSERT_EQ(set.size(), 7u) << run.out;
    ASSERT_NE(set[3], "1") << "a set of one sample spans no time\n" << run.out;
    const double share = std::strtod(set[6].c_str(), nullptr);
    EXPECT_GT(share, 0.0) << run.out;
    // The benchmark's own share is measured too, whether the idle counters ran in a helper
    // process or in the benchmark's (their time is no part of it either way).
    EXPECT_NE(set[5], "-") << run.out << run.err;
    EXPECT_GT(std::strtod(set[5].c_str(), nullptr), 0.0) << run.out;

    // The set's share as processor time over its samples' span, against what the kernel counted
    // for the server over the whole run; and the share against the server's over the whole run,
    // which also holds the idle set and the warm-ups: the same order of magnitude.
    const double span = (std::strtod(set[3].c_str(), nullptr) - 1) * 0.5;
    const double processors = allowedProcessors();
    const double setSeconds = share / 100 * span * processors;
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    EXPECT_LE(setSeconds, used + 2 * tick) << run.out;
    const double runShare = 100 * used / (wall.count() * processors);
    EXPECT_GT(share, runShare / 10) << run.out << "over the run: " << runShare;
    EXPECT_LT(share, runShare * 10) << run.out << "over the run: " << runShare;

    // The renderer is the last device listed.
    const std::string renderer = deviceIndexOf(listing.out, "Software renderer");
    ASSERT_FALSE(renderer.empty()) << listing.out;
    const ProgramRun rendered =
        cli({"--device", renderer, "--modes", "2d", "--buffers", "4", "--time", "1", "--verbose"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    for (const char* mode : {"Empty CPU test", "DirectSound 2D"}) {
        const std::vector<std::string> line = setLine(rendered.out, mode);
        ASSERT_EQ(line.size(), 7u) << rendered.out;
        EXPECT_NE(line[5], "-") << rendered.out << rendered.err;
        EXPECT_EQ(line[6], "-") << rendered.out;
    }
    // The renderer mixes in the benchmark's own process.
    EXPECT_GT(std::strtod(setLine(rendered.out, "DirectSound 2D")[5].c_str(), nullptr), 0.0)
        << rendered.out;
    EXPECT_THAT(rendered.err, HasSubstr("the software renderer mixes in this process"));
}

// Behind PipeWire's PulseAudio front the mixing happens in pipewire and its session manager:
// all three are measured, and none of another PipeWire of the same user's.
class PipeWireShareTest : public ServerTest {};

TEST_P(PipeWireShareTest, TheFrontPipeWireAndItsSessionManagerAreMeasured) {
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::string index = deviceIndexOf(listing.out, probeDevice());
    ASSERT_FALSE(index.empty()) << listing.out;
    const SoundServer other(ServerKind::PipeWire);
    ASSERT_TRUE(other.started()) << other.whyNot();

    const ProgramRun run =
        cli({"--device", index, "--modes", "2d", "--buffers", "4", "--time", "1", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> set = setLine(run.out, "DirectSound 2D");
    ASSERT_EQ(set.size(), 7u) << run.out;
    // A set of one sample (a loaded machine's sleeps outlast the second) spans no time.
    if (set[3] == "1") {
        EXPECT_EQ(set[6], "-") << run.out;
    } else {
        EXPECT_NE(set[6], "-") << run.out;
    }
    const std::string prefix = "loadprobe-cli: server share from the processes ";
    const size_t at = run.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string named = run.err.substr(at, run.err.find('\n', at) - at);
    for (const pid_t pid : server->processes()) {
        EXPECT_THAT(named, HasSubstr(std::to_string(pid) + " (")) << pid;
    }
    for (const pid_t pid : other.processes()) {
        EXPECT_THAT(named, Not(HasSubstr(std::to_string(pid) + " ("))) << pid;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PipeWireShareTest, ::testing::Values(ServerKind::PipeWire),
                         serverTestName);

INSTANTIATE_TEST_SUITE_P(Servers, ServerShareTest, ::testing::Values(ServerKind::PulseAudio),
                         serverTestName);

}  // namespace
}  // namespace loadprobe::testing
