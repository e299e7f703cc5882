// A device name beyond ASCII, from a real PulseAudio sink's description, goes through a run's
// results file into the analyzer as the user wrote it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "servers/ServerTest.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kStereo = "St\xC3\xA9r\xC3\xA9o";

// The file named on the run's "Saved <file>" line; empty when there is none.
std::string savedFile(const std::string& out) {
    const std::string mark = "Saved ";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return {};
    const size_t start = at + mark.size();
    return out.substr(start, out.find('\n', start) - start);
}

std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class UnicodeNamesTest : public ServerTest {
protected:
    std::vector<NullSink> sinks() const override { return {{"stereo", kStereo}}; }
};

TEST_P(UnicodeNamesTest, ASinkDescribedStereoIsShownAsStereoByTheAnalyzer) {
    const ProgramRun listing = cli({"--list-devices"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::string index = deviceIndexOf(listing.out, kStereo);
    ASSERT_FALSE(index.empty()) << listing.out;

    const ProgramRun run =
        cli({"--device", index, "--modes", "2d", "--buffers", "4", "--time", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = savedFile(run.out);
    ASSERT_FALSE(file.empty()) << run.out;

    // One reference per character, the file itself pure ASCII.
    const std::string xml = contentOf(file);
    EXPECT_THAT(xml, HasSubstr("<DeviceName>St&#xE9;r&#xE9;o (")) << xml;
    EXPECT_THAT(xml, Not(HasSubstr("&#xC3;")));
    EXPECT_TRUE(std::none_of(xml.begin(), xml.end(), [](char c) { return (c & 0x80) != 0; }));

    const ProgramRun shown = runProgram(LOADSCOPE_CLI, {file}, {}, {{}, kServerTestPatience});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_THAT(shown.out, HasSubstr("Device Name\t" + kStereo + " (")) << shown.out;
    const ProgramRun compared =
        runProgram(LOADSCOPE_CLI, {"--compare", file}, {}, {{}, kServerTestPatience});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_THAT(compared.out, HasSubstr("\t" + kStereo + " (")) << compared.out;
}

INSTANTIATE_TEST_SUITE_P(Servers, UnicodeNamesTest, ::testing::Values(ServerKind::PulseAudio),
                         serverTestName);

}  // namespace
}  // namespace loadprobe::testing
