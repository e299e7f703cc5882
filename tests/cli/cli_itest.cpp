// loadprobe-cli on the real machine: the software renderer, the real meter and motion thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RendererEntry.h"
#include "cli/Cli.h"
#include "platform/LinuxPlatform.h"
#include "sound/openal/OpenAlSystem.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

// Runs the CLI against the real Linux platform and an OpenAL sound system, and captures standard
// output and standard error in two string streams.
class CliOnThisMachine : public TempDirTest {
protected:
    int run(const std::vector<std::string>& args) {
        // Both streams are emptied first, so out and err hold only this run's text.
        out.str({});
        err.str({});
        return cli::runCli(args, {platform, *sound, out, err, {}, false, nullptr, {}});
    }

    // The software renderer's index in the device list.
    std::string softwareRenderer() {
        // A failed listing is only recorded here, not fatal; an empty index then stops the test at
        // its ASSERT_FALSE.
        EXPECT_EQ(run({"--list-devices"}), 0);
        return softwareRendererIndex(out.str());
    }

    platform::LinuxPlatform platform;
    std::unique_ptr<sound::api::SoundSystem> sound = sound::openal::makeOpenAlSoundSystem();
    std::ostringstream out;
    std::ostringstream err;
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search restarts one character past each match, so overlapping matches count: "aa" in
    // "aaa" gives 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(CliOnThisMachine, ShortRunOnTheSoftwareRenderer) {
    const std::string device = softwareRenderer();
    ASSERT_FALSE(device.empty()) << out.str();
    ASSERT_EQ(run({"--device", device, "--time", "1", "--buffers", "4"}), 0) << err.str();

    std::string results;
    // If several results files start with VL3D_, the last one listed wins; if none does, results
    // stays empty and the next assertion fails.
    for (const auto& name : files()) {
        if (name.rfind("VL3D_", 0) == 0) results = name;
    }
    ASSERT_FALSE(results.empty());
    EXPECT_NE(out.str().find("Saved " + results + "\n"), std::string::npos);

    const std::string xml = readFile(results);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" ?>\r\n"
                        "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>\r\n"
                        "<TestResults>\r\n    <Version>",
                        0),
              0u);
    // The counts match only when every line feed is part of a CR LF pair.
    EXPECT_EQ(count(xml, "\n"), count(xml, "\r\n"));  // every line ends in CR LF
    // 16 is the length of "</TestResults>\r\n": 14 characters of tag plus CR LF.
    EXPECT_EQ(xml.substr(xml.size() - 16), "</TestResults>\r\n");
    EXPECT_EQ(count(xml, "\r\n    <ResultsSet>\r\n"), 5u);  // the renderer serves every mode
    EXPECT_EQ(count(xml, "\r\n        <TestMode>"), 5u);
    EXPECT_GE(count(xml, "\r\n            <Data>"), 5u);

    const std::string log = readFile("Vestrel3dSoundBench.log");
    for (const char* line :
         {"Enumerating:\r\n", "DirectSoundEnumerate: Ok\n\r\n", "Create Audio thread..Ok\r\n",
          "Test0 - Empty\r\n", "Fixed rate: 44100 Hz\r\n", " Primary SetFormat() Ok\r\n",
          " Create Listener3D()\r\n", "Create EAX2 object\r\n",
          "Allocating fixed buffers count: 4\r\n", "Test1\r\n", "Test2\r\n", "Test3\r\n",
          "Test4\r\n", "Restore DirectDraw\r\n", "Terminate AudioThread\r\n", "Done()\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // The two searches agree when the log has no error at all (both npos) or its first error is
    // the enumeration one; later errors are not checked.
    EXPECT_EQ(log.find("DirectSound error"),
              log.find("DirectSound error: EnumerateDirectSoundCreate"))
        << "only system devices without a card may fail";
}

}  // namespace
}  // namespace loadprobe::testing
