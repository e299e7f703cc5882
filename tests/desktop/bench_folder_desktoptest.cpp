// The real loadprobe program on a real X server: it holds its folder from the start, so that no
// second run (window or terminal) mixes its log and results with its own, and a second start
// in a held folder says so in a box and ends. Started where it cannot write, it works in
// ~/loadprobe instead and says so.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "RealInput.h"
#include "platform/LinuxPlatform.h"
#include "shell/Layout.h"
#include "support/ProgramRun.h"
#include "support/SmallFileSystem.h"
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
    if (!desktop::waitUntil([&] { return !(id = windowNamed(pattern)).isEmpty(); }, 30'000)) {
        return false;
    }
    desktop::xdotool({"windowactivate", "--sync", id});
    desktop::key(keys);
    return true;
}

// Dark pixels in an area of the window: where a black text is drawn on the light skin.
int darkPixels(const QString& window, const QRect& area) {
    const QImage picture =
        QGuiApplication::primaryScreen()
            ->grabWindow(window.toULongLong(), area.x(), area.y(), area.width(), area.height())
            .toImage();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 64 ? 1 : 0;
    }
    return dark;
}

class BenchFolderOnDesktop : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        beforeStart();
        if (IsSkipped() || HasFatalFailure()) return;
        program.setWorkingDirectory(QString::fromStdString(startFolder()));
        program.setProcessEnvironment(environment());
        program.start(LOADPROBE, {});
        ASSERT_TRUE(program.waitForStarted());
    }
    void TearDown() override {
        stopProgram();
        TempDirTest::TearDown();
    }

    virtual void beforeStart() {}
    virtual std::filesystem::path startFolder() { return std::filesystem::current_path(); }
    virtual QProcessEnvironment environment() { return QProcessEnvironment::systemEnvironment(); }

    void stopProgram() {
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished();
    }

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
        ASSERT_EQ(otherRun.holdFolder("."), platform::kNoError);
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

    // Idle as it is, the window is named as what holds the folder, by its process.
    const std::string pid = std::to_string(program.processId());
    const ProgramRun refused = runProgram(LOADPROBE_CLI, {"--time", "1", "--modes", "2d"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.err, "loadprobe-cli: a loadprobe window (pid " + pid +
                               ") has this folder open; close it or run elsewhere\n");
    // The log removed meanwhile frees nothing: the folder is what is held.
    std::filesystem::rename(kLog, "moved.log");
    EXPECT_EQ(runProgram(LOADPROBE_CLI, {"--time", "1", "--modes", "2d"}).status, 2);
    std::filesystem::rename("moved.log", kLog);

    // A second window says the same in its box, and ends.
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(std::filesystem::current_path()));
    second.start(LOADPROBE, {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(keysInto("^loadprobe$", "Return")) << "no box about the held folder";
    ASSERT_TRUE(desktop::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30'000));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.readAllStandardError().contains(
        QString::fromStdString("loadprobe: A loadprobe window (pid " + pid +
                               ") has this folder open:\n" +
                               std::filesystem::current_path().string() + "\n")
            .toUtf8()));
    // The window's start-up lines alone: the refused run wrote nothing into its log.
    EXPECT_EQ(readFile(kLog).rfind("Enumerating:", 0), 0u);
    EXPECT_EQ(readFile(kLog).find("Test0"), std::string::npos);

    ASSERT_TRUE(keysInto(title, "alt+x"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(program.exitCode(), 0);
    platform::LinuxPlatform next;
    EXPECT_EQ(next.holdFolder("."), platform::kNoError);
}

// A stop signal to the window, idle or in a run: a run ends at its next sample, unsaved, the
// window closes, the run log gets its closing lines and the exit status is the shell's for
// the signal.
struct StopCase {
    int signal;
    bool inRun;
    int status;
};

class StopSignalOnDesktop : public BenchFolderOnDesktop,
                            public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignalOnDesktop, EndsTheRunUnsavedAndClosesWithTheLogsClosingLines) {
    const StopCase c = GetParam();
    const QString title = "^Vestrel 3DSound: CPU Utilization test$";
    QString id;
    ASSERT_TRUE(desktop::waitUntil([&] { return !(id = windowNamed(title)).isEmpty(); }, 30'000));
    desktop::xdotool({"windowactivate", "--sync", id});
    if (c.inRun) {
        auto clickAt = [&id](QPoint p) {
            desktop::xdotool({"mousemove", "--window", id, QString::number(p.x()),
                              QString::number(p.y()), "click", "1"});
        };
        // Thirty seconds per mode: far longer than the stop may take.
        clickAt(shell::layout::kTimeEdit.center());
        desktop::key("ctrl+a");
        desktop::type("30");
        clickAt(shell::layout::kStartButton.center());
        ASSERT_TRUE(desktop::waitUntil(
            [] { return readFile(kLog).find("Test0 - Empty") != std::string::npos; }, 30'000))
            << "the run did not start";
    }
    ::kill(static_cast<pid_t>(program.processId()), c.signal);
    // A run ends at its next sample, within about a second.
    ASSERT_TRUE(
        desktop::waitUntil([this] { return program.state() == QProcess::NotRunning; }, 10'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.status);
    EXPECT_TRUE(program.readAllStandardError().contains("loadprobe: stopped by SIG"));
    const std::string log = readFile(kLog);
    EXPECT_TRUE(log.ends_with("Terminate AudioThread\r\nDone()\r\n")) << log;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_NE(entry.path().extension(), ".xml") << "a stopped run saved " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalOnDesktop,
                         ::testing::Values(StopCase{SIGTERM, true, 143},
                                           StopCase{SIGINT, true, 130},
                                           StopCase{SIGHUP, false, 129}));

// Started on a read-only mount, as from a menu whose folder the user cannot write, with HOME
// a fresh folder.
class ReadOnlyStartOnDesktop : public BenchFolderOnDesktop {
protected:
    void beforeStart() override {
        home = std::filesystem::current_path() / "home";
        runFolder = home / "loadprobe";
        std::filesystem::create_directories(home);
        started.emplace(std::filesystem::current_path() / "started",
                        SmallFileSystem::Kind::ReadOnly);
        if (!started->mounted()) GTEST_SKIP() << started->reason();
    }
    std::filesystem::path startFolder() override { return started->path(); }
    QProcessEnvironment environment() override {
        QProcessEnvironment changed = QProcessEnvironment::systemEnvironment();
        changed.insert("HOME", QString::fromStdString(home));
        return changed;
    }
    void TearDown() override {
        // The program leaves the mount before it goes, and the mount before the folder does.
        stopProgram();
        started.reset();
        BenchFolderOnDesktop::TearDown();
    }

    // The results files in the folder.
    static std::vector<std::string> resultsIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".xml") names.push_back(entry.path().filename());
        }
        return names;
    }

    std::filesystem::path home;
    std::filesystem::path runFolder;
    std::optional<SmallFileSystem> started;
};

TEST_F(ReadOnlyStartOnDesktop, WorksInTheHomeRunFolderAndSaysSo) {
    const QString title = "^Vestrel 3DSound: CPU Utilization test$";
    QString id;
    ASSERT_TRUE(desktop::waitUntil([&] { return !(id = windowNamed(title)).isEmpty(); }, 30'000));
    // The folder is held from the start, in ~/loadprobe.
    ASSERT_TRUE(std::filesystem::is_directory(runFolder));
    EXPECT_EQ(readFile(runFolder / kLog).rfind("Enumerating:", 0), 0u);
    platform::LinuxPlatform other;
    EXPECT_EQ(other.holdFolder(runFolder), EWOULDBLOCK);
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "loadprobe: " + started->path().string() + " is not writable; files are saved in " +
                  runFolder.string() + "\n");
    // The status line says so before any run; it is empty otherwise.
    EXPECT_GT(darkPixels(id, shell::layout::kStatusLine), 50);

    // A one-second run, with real input, saves its results there.
    desktop::xdotool({"windowactivate", "--sync", id});
    auto clickAt = [&id](QPoint p) {
        desktop::xdotool({"mousemove", "--window", id, QString::number(p.x()),
                          QString::number(p.y()), "click", "1"});
    };
    clickAt(shell::layout::kTimeEdit.center());
    desktop::key("ctrl+a");
    desktop::type("1");
    clickAt(shell::layout::kStartButton.center());
    ASSERT_TRUE(desktop::waitUntil([&] { return !resultsIn(runFolder).empty(); }, 120'000))
        << readFile(runFolder / kLog);
    EXPECT_EQ(resultsIn(runFolder).front().rfind("VL3D_", 0), 0u);

    ASSERT_TRUE(keysInto(title, "alt+x"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(started->files().empty());
}

// ~/loadprobe held by another window: one run per folder holds there too.
class BusyHomeRunFolderOnDesktop : public ReadOnlyStartOnDesktop {
protected:
    void beforeStart() override {
        ReadOnlyStartOnDesktop::beforeStart();
        if (IsSkipped()) return;
        std::filesystem::create_directories(runFolder);
        std::ofstream(runFolder / kLog, std::ios::binary) << "the other run's lines\r\n";
        ASSERT_EQ(otherRun.holdFolder(runFolder), platform::kNoError);
    }
    platform::LinuxPlatform otherRun;
};

TEST_F(BusyHomeRunFolderOnDesktop, RefusesToStartThereAndSaysWhichFolder) {
    ASSERT_TRUE(keysInto("^loadprobe$", "Return")) << "no box about the held folder";
    ASSERT_TRUE(ended());
    EXPECT_EQ(program.exitCode(), 2);
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_NE(err.find("loadprobe: Another benchmark run is using this folder:\n" +
                       runFolder.string() + "\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(readFile(runFolder / kLog), "the other run's lines\r\n");
}

TEST(BenchHelp, SaysWhereTheWindowWritesItsFiles) {
    const ProgramRun help = runProgram(LOADPROBE, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("else to ~/loadprobe (created when missing)"), std::string::npos)
        << help.out;
}

}  // namespace
}  // namespace loadprobe::testing
