// loadprobe-cli --report on the real OpenAL Soft, set up through the file ALSOFT_CONF names: the
// report's output lines carry what the device answers (its rate, period and voices as the
// configuration made them), and the figures OpenAL Soft has no answer for are said to be
// unknown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RendererEntry.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ReportOnThisMachine : public TempDirTest {
protected:
    // OpenAL Soft's own null output (paced in real time) at a rate, period and number of voices
    // of the test's choosing.
    void SetUp() override {
        TempDirTest::SetUp();
        std::ofstream("alsoft.conf")
            << "[general]\nsources = 5\nfrequency = 22050\nperiod_size = 512\n";
        environment_.set = {"ALSOFT_CONF=" + std::filesystem::absolute("alsoft.conf").string(),
                            "ALSOFT_DRIVERS=null"};
    }

    std::string report(const std::string& device) {
        const ProgramRun run =
            runProgram(LOADPROBE_CLI, {"--report", "report.txt", "--device", device}, environment_);
        EXPECT_EQ(run.status, 0) << run.err;
        return readFile("report.txt");
    }

    ProgramEnvironment environment_;
};

TEST_F(ReportOnThisMachine, TheOutputIsAsTheDeviceRunsIt) {
    const ProgramRun list = runProgram(LOADPROBE_CLI, {"--list-devices"}, environment_);
    ASSERT_EQ(list.out.rfind("0\tNo Output (", 0), 0u) << list.out;
    ASSERT_NE(list.out.find(")\t4\t4\t"), std::string::npos) << list.out;
    const std::string text = report("0");
    EXPECT_EQ(text.rfind("Device: No Output (", 0), 0u) << text;
    // The backend is the module the device is listed under, the suffix of its name.
    const std::string name = list.out.substr(2, list.out.find('\t', 2) - 2);
    const std::string module = name.substr(name.rfind('(') + 1, name.size() - name.rfind('(') - 2);
    EXPECT_NE(text.find("\n\nOutput:\r\n"
                        "  Backend " +
                        module +
                        " \r\n"
                        "  Mixing rate 22050 Hz \r\n"
                        "  Period 512 frames \r\n"
                        "  Sources 4 \r\n"
                        "\n\nRates:\r\n"
                        "  dwMinSecondarySampleRate unknown \r\n"
                        "  dwMaxSecondarySampleRate unknown \r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  dwFreeHwMixingAllBuffers 4 \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nMisc stats:\r\n  dwFreeHwMemBytes unknown \r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("DirectSound 3D Hardware: unknown (mixed by OpenAL Soft)\r\n"),
              std::string::npos)
        << text;

    // The software renderer mixes one period of its own at a time, at the rate it is opened
    // with.
    const std::string renderer = softwareRendererIndex(list.out);
    ASSERT_FALSE(renderer.empty()) << list.out;
    EXPECT_NE(report(renderer).find("  Mixing rate 44100 Hz \r\n  Period 1024 frames \r\n"
                                    "  Sources 4 \r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace loadprobe::testing
