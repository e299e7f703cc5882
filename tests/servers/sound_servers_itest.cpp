// The servers the other server tests play into: each comes up, loadprobe-cli lists its device
// and measures on it.

#include <gtest/gtest.h>

#include "servers/ServerTest.h"

namespace loadprobe::testing {
namespace {

class SoundServerTest : public ServerTest {};

TEST_P(SoundServerTest, ItsDeviceIsListedAndMeasured) {
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::string index = deviceIndexOf(listing.out, probeDevice());
    ASSERT_FALSE(index.empty()) << listing.out;

    const ProgramRun run =
        cli({"--device", index, "--modes", "2d", "--buffers", "4", "--time", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Saved "), std::string::npos) << run.out;
}

LOADPROBE_EVERY_SERVER(SoundServerTest);

}  // namespace
}  // namespace loadprobe::testing
