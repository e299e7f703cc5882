// loadprobe-cli on an OpenAL Soft limited to five voices (`sources = 5` in the file ALSOFT_CONF
// names; one of them kept for stereo sources), on the software renderer: every mode and every
// batch pass plays as many sources as the device has voices, and the reverb's probe never takes
// one of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RendererEntry.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Where the run log has its first failure after the enumeration (whose system devices without a
// card may fail); npos for none.
size_t runErrors(const std::string& log) {
    const size_t listed = log.find("DirectSoundEnumerate: Ok");
    return listed == std::string::npos ? 0 : log.find("DirectSound error", listed);
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FiveVoices : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::ofstream("alsoft.conf") << "[general]\nsources = 5\n";
        environment_.set = {"ALSOFT_CONF=" + std::filesystem::absolute("alsoft.conf").string()};
        list_ = cli({"--list-devices"});
        renderer_ = softwareRendererIndex(list_.out);
        ASSERT_FALSE(renderer_.empty()) << list_.out << list_.err;
    }

    ProgramRun cli(std::vector<std::string> args) const {
        return runProgram(LOADPROBE_CLI, std::move(args), environment_);
    }

    std::string resultsText() const {
        std::string text;
        for (const std::string& name : files()) {
            if (name.find("VL3D_") != std::string::npos) text += readFile(name);
        }
        return text;
    }

    ProgramEnvironment environment_;
    ProgramRun list_;
    std::string renderer_;
};

TEST_F(FiveVoices, TheListOffersTheFourMonoVoices) {
    // index, name, buffers, 3D buffers, EAX 1 to 4
    std::istringstream listing(list_.out);
    std::vector<std::string> fields;
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind(renderer_ + "\t", 0) != 0) continue;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 8u) << list_.out;
    EXPECT_EQ(fields[2], "4");
    EXPECT_EQ(fields[3], "4") << list_.out;
}

TEST_F(FiveVoices, EveryModeIsCappedAtTheVoicesAndRuns) {
    const ProgramRun run = cli(
        {"--device", renderer_, "--time", "0", "--buffers", "16", "--modes", "2d,3dsw,3dhw,eax"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--buffers 16 is more than device " + renderer_ +
                           " plays; using its maximum of 4\n"),
              std::string::npos)
        << run.err;
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_EQ(count(log, "Allocating fixed buffers count: 4\r\n"), 4u) << log;
    EXPECT_EQ(runErrors(log), std::string::npos) << log;
    EXPECT_EQ(count(resultsText(), "<nBuffers>4</nBuffers>"), 4u);
    // Every mode's line on standard output: mode, 4 sources.
    for (const char* mode : {"DirectSound 2D\t4\t", "DirectSound 3D software\t4\t",
                             "DirectSound 3D hardware\t4\t", "DirectSound 3D + EAX\t4\t"}) {
        EXPECT_NE(run.out.find(mode), std::string::npos) << mode << "\n" << run.out;
    }
}

// Four sources on four voices: the reverb's probe has let go of its voice before they are made.
TEST_F(FiveVoices, TheReverbModeGetsEveryVoice) {
    const ProgramRun run =
        cli({"--device", renderer_, "--time", "0", "--buffers", "4", "--modes", "eax"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_NE(log.find("Create EAX2 object\r\nAllocating fixed buffers count: 4\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("DSERR_ALLOCATED"), std::string::npos) << log;
}

TEST_F(FiveVoices, EveryBatchPassIsCappedAtTheVoices) {
    const ProgramRun run =
        cli({"--device", renderer_, "--batch", "--time", "0", "--modes", "2d,3dhw"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = readFile("Vestrel3dSoundBench.log");
    EXPECT_EQ(count(log, "\nBatch: 4 Buffers\r\n"), 5u) << log;
    EXPECT_EQ(count(log, "Allocating fixed buffers count: 4\r\n"), 10u) << log;
    EXPECT_EQ(runErrors(log), std::string::npos) << log;
    // The table's columns are the sources each pass played.
    EXPECT_NE(run.out.find("\nmode\t4\t4\t4\t4\t4\n"), std::string::npos) << run.out;
    // Each pass's file holds its idle set (0 sources) and two modes of 4.
    const std::string results = resultsText();
    EXPECT_EQ(count(results, "<nBuffers>4</nBuffers>"), 2 * count(results, "<nBuffers>0<"));
    EXPECT_EQ(count(results, "<nBuffers>"), 3 * count(results, "<nBuffers>0<"));
}

}  // namespace
}  // namespace loadprobe::testing
