// loadprobe-cli --record on the virtual clock and the fake sound system: which device may be
// recorded, and what is left of a recording after a run that is saved, stopped or refused.
// The fake "renderer" hands its tap a known signal as soon as it is tapped.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CliTestFixture.h"

namespace loadprobe::testing {
namespace {

class CliRecordTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        const sound::Guid renderer = sound.addDevice("Renderer", "mixer.so").guid;  // device 2
        recording.isSoftwareRenderer = [renderer](const sound::Guid& entry) {
            return entry == renderer;
        };
        recording.tapRenderer = [this](std::shared_ptr<sound::api::OutputTap> tap) {
            taps.push_back(tap != nullptr);
            if (tap) tap->mixed(period, 44100);
        };
    }

    // Nothing but the run log, which a run claims before it checks its device, and which
    // reached no test.
    bool runLogAtMost() const {
        const std::vector<std::string> names = files();
        if (names.empty()) return true;
        return names == std::vector<std::string>{"Vestrel3dSoundBench.log"} &&
               readFile("Vestrel3dSoundBench.log").find("Test0") == std::string::npos;
    }

    const std::vector<int16_t> period{100, -100, 200, -200, 300, -300};
    std::vector<bool> taps;  // each call: tapped (true) or untapped
};

TEST_F(CliRecordTest, ASavedRunKeepsItsRecordingBesideTheResults) {
    ASSERT_EQ(run({"--device", "2", "--time", "1", "--buffers", "2", "--modes", "2d", "--record",
                   "run.wav"}),
              0)
        << err.str();
    const auto lines = outLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Saved VL3D_Tuesday_04_November_2003_15_22_30.xml");
    EXPECT_EQ(lines.back(), "Recorded run.wav");
    EXPECT_EQ(taps, (std::vector<bool>{true, false}));

    const std::string wave = readFile("run.wav");
    ASSERT_EQ(wave.size(), 44u + period.size() * 2);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(
        wave.compare(44, std::string::npos,
                     std::string(reinterpret_cast<const char*>(period.data()), period.size() * 2)),
        0);
    EXPECT_EQ(files(), (std::vector<std::string>{"VL3D_Tuesday_04_November_2003_15_22_30.xml",
                                                 "Vestrel3dSoundBench.log", "run.wav"}));
}

// The recording is the run's own business: the run log and the results file are the same, byte
// for byte, as those of the same run unrecorded.
TEST_F(CliRecordTest, TheRunLogAndResultsFileAreThoseOfARunWithoutRecording) {
    const std::vector<std::string> args{"--device", "2", "--time", "1", "--buffers", "2"};
    const std::string results = "VL3D_Tuesday_04_November_2003_15_22_30.xml";
    ASSERT_EQ(run(args), 0) << err.str();
    const std::string plainLog = readFile("Vestrel3dSoundBench.log");
    const std::string plainResults = readFile(results);
    std::filesystem::remove(results);

    std::vector<std::string> recorded = args;
    recorded.insert(recorded.end(), {"--record", "run.wav"});
    ASSERT_EQ(run(recorded), 0) << err.str();
    EXPECT_EQ(readFile("Vestrel3dSoundBench.log"), plainLog);
    EXPECT_EQ(readFile(results), plainResults);
}

TEST_F(CliRecordTest, OnlyTheSoftwareRendererIsRecordedAndOnlyInOneRun) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--device", "0", "--record", "run.wav"},
         "--record needs the software renderer: device 0 is Card One (one.so); the software "
         "renderer is device 2"},
        {{"--device", "2", "--batch", "--record", "run.wav"},
         "--record records one run; it cannot be used with --batch"},
        {{"--report", "r.txt", "--record", "run.wav"},
         "--list-devices and --report take no benchmark options"},
        {{"--record", "a.wav", "--record", "b.wav"}, "--record is given more than once"},
        {{"--record", ""}, "--record needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args), 2);
        EXPECT_EQ(err.str(), "loadprobe-cli: " + c.message + "\n");
        EXPECT_TRUE(runLogAtMost());
    }
    // A sound system that cannot record says so.
    recording = {};
    EXPECT_EQ(run({"--device", "2", "--record", "run.wav"}), 2);
    EXPECT_EQ(err.str(),
              "loadprobe-cli: --record needs the software renderer, and this sound system has "
              "none\n");
    EXPECT_TRUE(taps.empty());
}

TEST_F(CliRecordTest, ARunThatIsNotSavedLeavesNoRecording) {
    platform.signal = 2;
    platform.stopAtMs = 5000;  // in the 2D mode's warm-up
    EXPECT_EQ(run({"--device", "2", "--time", "1", "--buffers", "2", "--record", "run.wav"}), 130);
    EXPECT_NE(err.str().find("loadprobe-cli: run stopped by SIGINT; the unfinished run is not "
                             "saved\nloadprobe-cli: the recording run.wav is not kept, as the run "
                             "is not saved\n"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(outLines().empty());
    EXPECT_EQ(files(), (std::vector<std::string>{"Vestrel3dSoundBench.log"}));
    EXPECT_EQ(taps, (std::vector<bool>{true, false}));
}

TEST_F(CliRecordTest, AFileThatCannotBeMadeStopsTheRunBeforeItStarts) {
    EXPECT_EQ(run({"--device", "2", "--record", "no-such-folder/run.wav"}), 1);
    EXPECT_EQ(err.str(),
              "loadprobe-cli: cannot record to no-such-folder/run.wav: No such file or "
              "directory\n");
    EXPECT_TRUE(taps.empty());
    EXPECT_TRUE(runLogAtMost());
}

}  // namespace
}  // namespace loadprobe::testing
