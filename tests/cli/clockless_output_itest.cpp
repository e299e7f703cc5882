// loadprobe-cli on ALSA outputs without a clock of their own, made by an ALSA configuration in
// the test's folder (the system's alsa.conf, then the default device redefined) with OpenAL
// Soft held to its ALSA backend: a null device and a file device writing into a folder that is
// not there both mix as fast as the processor goes. Such a run is refused before it measures,
// unless asked for; the software renderer, which the program itself paces, is not.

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

namespace fs = std::filesystem;

constexpr const char* kSystemAlsaConf = "/usr/share/alsa/alsa.conf";
constexpr const char* kLog = "Vestrel3dSoundBench.log";

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t lines(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

class ClocklessOutput : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (!fs::exists(kSystemAlsaConf)) GTEST_SKIP() << "no " << kSystemAlsaConf;
    }

    // The ALSA default device defined as `definition`, OpenAL Soft on ALSA alone.
    void useAlsaDefault(const std::string& definition) {
        std::ofstream("asound.conf")
            << "<" << kSystemAlsaConf << ">\npcm.!default " << definition << "\n";
        environment_.set = {"ALSA_CONFIG_PATH=" + fs::absolute("asound.conf").string(),
                            "ALSOFT_DRIVERS=alsa"};
        const ProgramRun list = cli({"--list-devices"});
        ASSERT_EQ(list.status, 0) << list.err;
        ASSERT_EQ(list.out.rfind("0\tALSA Default (", 0), 0u) << list.out;
        renderer_ = softwareRendererIndex(list.out);
    }

    ProgramRun cli(std::vector<std::string> args) const {
        return runProgram(LOADPROBE_CLI, std::move(args), environment_);
    }

    // A refused run: status 2, one line that names the device and its speed, nothing written.
    void expectRefused(const ProgramRun& run) const {
        EXPECT_EQ(run.status, 2) << run.err;
        const size_t named = run.err.find("loadprobe-cli: device 0 (ALSA Default (");
        EXPECT_NE(named, std::string::npos) << run.err;
        EXPECT_NE(run.err.find(")) mixes ", named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(" times faster than real time", named), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--allow-clockless"), std::string::npos) << run.err;
        EXPECT_LE(lines(run.err), 3u) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(files(), (std::vector<std::string>{"asound.conf"}));
    }

    ProgramEnvironment environment_;
    std::string renderer_;
};

TEST_F(ClocklessOutput, ANullDeviceIsRefusedBeforeItMeasures) {
    useAlsaDefault("{ type null }");
    expectRefused(cli({"--device", "0", "--time", "0", "--modes", "2d"}));
    // A batch too, once for all its passes.
    expectRefused(cli({"--device", "0", "--time", "0", "--modes", "2d", "--batch"}));
}

// The file device fails every write; OpenAL Soft would say so at every period it mixes. The run
// is refused after its short probe, with no flood of messages.
TEST_F(ClocklessOutput, AFileDeviceIntoAMissingFolderIsRefusedWithoutAFlood) {
    useAlsaDefault("{ type file slave.pcm \"null\" file \"" +
                   (fs::absolute("missing") / "out.raw").string() + "\" format \"raw\" }");
    expectRefused(cli({"--device", "0", "--time", "0", "--modes", "2d"}));
    EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(ClocklessOutput, AskedForItIsMeasuredAndTheLogSaysSo) {
    useAlsaDefault("{ type null }");
    const ProgramRun run =
        cli({"--device", "0", "--time", "0", "--modes", "2d", "--allow-clockless"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = readFile(kLog);
    const size_t allowed = log.find("Clockless output allowed: it mixes ");
    ASSERT_NE(allowed, std::string::npos) << log;
    EXPECT_NE(log.find(" times faster than real time\r\n", allowed), std::string::npos) << log;
    // Said once, before the run's first measurement.
    EXPECT_EQ(log.rfind("Clockless output allowed"), allowed);
    EXPECT_LT(allowed, log.find("Test0 - Empty")) << log;
}

TEST_F(ClocklessOutput, TheSoftwareRendererIsNotChecked) {
    useAlsaDefault("{ type null }");
    ASSERT_FALSE(renderer_.empty());
    const ProgramRun run = cli({"--device", renderer_, "--time", "0", "--modes", "2d"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(kLog).find("Clockless"), std::string::npos);
}

// OpenAL Soft's own null output sleeps between periods: it plays in real time and is measured.
TEST_F(ClocklessOutput, AnOutputThatKeepsRealTimeIsMeasured) {
    environment_.set = {"ALSOFT_DRIVERS=null"};
    const ProgramRun run = cli({"--device", "0", "--time", "0", "--modes", "2d"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(kLog).find("Clockless"), std::string::npos);
}

}  // namespace
}  // namespace loadprobe::testing
