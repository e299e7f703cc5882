// The rate a run asks for against the rate the server really mixes at: JACK keeps its own
// (48000 Hz on the test server's dummy driver), and the run log's fixed rate and the device
// report say so; the results file keeps the rate that was asked for.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "servers/ServerTest.h"

namespace loadprobe::testing {
namespace {

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DeviceRatesTest : public ServerTest {};

TEST_P(DeviceRatesTest, TheLogAndTheReportSayTheRateTheServerMixesAt) {
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::string index = deviceIndexOf(listing.out, probeDevice());
    ASSERT_FALSE(index.empty()) << listing.out;

    const ProgramRun run = cli(
        {"--device", index, "--rate", "8000", "--modes", "2d", "--buffers", "4", "--time", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_NE(log.find(" Primary SetFormat() Ok\r\nFixed rate: 48000 Hz\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Fixed rate: 8000 Hz"), std::string::npos) << log;
    // The results file's rate is the one asked for.
    EXPECT_NE(run.out.find("DirectSound 2D\t4\t8000\t"), std::string::npos) << run.out;

    const ProgramRun report = cli({"--device", index, "--report", "report.txt"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(readFile("report.txt").find(" \r\n  Mixing rate 48000 Hz \r\n"), std::string::npos)
        << readFile("report.txt");
}

INSTANTIATE_TEST_SUITE_P(Servers, DeviceRatesTest, ::testing::Values(ServerKind::Jack),
                         serverTestName);

}  // namespace
}  // namespace loadprobe::testing
