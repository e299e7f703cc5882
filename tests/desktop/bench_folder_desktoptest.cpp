// The real loadprobe program on a real X server: it holds its folder from the start, so that no
// second run (window or terminal) mixes its log and results with its own, and a second start
// in a held folder says so in a box and ends.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>

#include "RealInput.h"
#include "platform/LinuxPlatform.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::testing {
namespace {

constexpr const char* kLog = "Vestrel3dSoundBench.log";

// The id of the first window whose title matches the pattern, empty while there is none.
QString windowNamed(const QString& pattern) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", pattern});
    search.waitForFinished(10'000);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n').first().trimmed();
}

// Waits for the window, gives it the focus and types the keys into it.
bool keysInto(const QString& pattern, const QString& keys) {
    QString id;
    if (!desktop::waitUntil([&] { return !(id = windowNamed(pattern)).isEmpty(); }, 30'000))
        return false;
    desktop::xdotool({"windowactivate", "--sync", id});
    desktop::key(keys);
    return true;
}

class BenchFolderOnDesktop : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        beforeStart();
        program.setWorkingDirectory(QString::fromStdString(std::filesystem::current_path()));
        program.start(LOADPROBE, {});
        ASSERT_TRUE(program.waitForStarted());
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        TempDirTest::TearDown();
    }

    virtual void beforeStart() {}

    bool ended() {
        return desktop::waitUntil([this] { return program.state() == QProcess::NotRunning; },
                                  30'000);
    }

    QProcess program;
};

class BusyFolderOnDesktop : public BenchFolderOnDesktop {
protected:
    void beforeStart() override {
        std::ofstream(kLog, std::ios::binary) << "the other run's lines\r\n";
        ASSERT_EQ(otherRun.holdFile(kLog), platform::kNoError);
    }
    // Before the working folder goes: its own open file, as another process has.
    platform::LinuxPlatform otherRun;
};

TEST_F(BusyFolderOnDesktop, ASecondStartInAHeldFolderSaysSoInABoxAndEnds) {
    ASSERT_TRUE(keysInto("^loadprobe$", "Return")) << "no box about the held folder";
    ASSERT_TRUE(ended());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains(
        "loadprobe: Another benchmark run is using this folder:"));
    // The other run's log is left exactly as it was.
    EXPECT_EQ(readFile(kLog), "the other run's lines\r\n");
}

TEST_F(BenchFolderOnDesktop, TheWindowHoldsItsFolderUntilItCloses) {
    const QString title = "^Vestrel 3DSound: CPU Utilization test$";
    ASSERT_TRUE(desktop::waitUntil([&] { return !windowNamed(title).isEmpty(); }, 30'000));

    const ProgramRun refused = runProgram(LOADPROBE_CLI, {"--time", "1", "--modes", "2d"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.err.rfind("loadprobe-cli: another run is using this folder (", 0), 0u)
        << refused.err;
    // The window's start-up lines alone: the refused run wrote nothing into its log.
    EXPECT_EQ(readFile(kLog).rfind("Enumerating:", 0), 0u);
    EXPECT_EQ(readFile(kLog).find("Test0"), std::string::npos);

    ASSERT_TRUE(keysInto(title, "alt+x"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(program.exitCode(), 0);
    platform::LinuxPlatform next;
    EXPECT_EQ(next.holdFile(kLog), platform::kNoError);
}

}  // namespace
}  // namespace loadprobe::testing
