/*
 * Tests BenchLog, which appends text to a run log or other named files through a VirtualPlatform
 * and stores each text with only its final line feed turned into CR LF. Each test works in a temp
 * directory, and files() lists the names it holds. Null or empty text, failed opens, writes and
 * deletes all leave things as they were and report nothing. hold() keeps log text back so the
 * previous run's file stays untouched until begin() empties it once and writes what was held.
 * appendLine() still writes other files at once.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/BenchLog.h"
#include "support/TempDir.h"
#include "support/VirtualPlatform.h"

namespace loadprobe::engine {
namespace {

using testing::fileExists;
using testing::readFile;

class BenchLogTest : public testing::TempDirTest {
protected:
    // Declared before log because log is built from it and members are constructed in declaration
    // order. The tests set its writeErrors and removeErrors to make file calls fail.
    testing::VirtualPlatform platform;
    BenchLog log{platform};
};

TEST_F(BenchLogTest, WritesToTheRunLogInTheWorkingDirectory) {
    EXPECT_EQ(log.path(), "Vestrel3dSoundBench.log");
    EXPECT_FALSE(fileExists(log.path()));
    log.logLine("Test1\n");
    EXPECT_EQ(files(), std::vector<std::string>{"Vestrel3dSoundBench.log"});
}

// Each row: the texts written in order, and the bytes the file must hold afterwards.
struct LogCase {
    const char* name;
    std::vector<const char*> texts;
    std::string bytes;
};

// Conversion works per text, not per line. In "\n\nAttempt Device:0 A (1) " then "use2D\n", the
// first text has no final line feed, so its two leading ones stay bare, and only the second text's
// last one becomes CR LF.
TEST_F(BenchLogTest, OnlyTheFinalLineFeedBecomesCrLf) {
    const std::vector<LogCase> cases = {
        {"line", {"Test1\n"}, "Test1\r\n"},
        {"empty line", {"\n"}, "\r\n"},
        {"pieces continue one line",
         {"Attempt", " use2D", " use3DSW", "X\n"},
         "Attempt use2D use3DSWX\r\n"},
        {"leading line feed stays bare", {"\nBatch: 8 Buffers\n"}, "\nBatch: 8 Buffers\r\n"},
        {"inner line feeds stay bare",
         {"\n\nAttempt Device:0 A (1) ", "use2D\n"},
         "\n\nAttempt Device:0 A (1) use2D\r\n"},
        {"two final line feeds", {"a\n\n"}, "a\n\r\n"},
        {"lines accumulate", {"one\n", "two\n", "three"}, "one\r\ntwo\r\nthree"},
        {"null and empty write nothing", {nullptr, "", "x\n", nullptr, ""}, "x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no file, so its bytes are not mixed with the previous case's.
        log.deleteLog();
        for (const char* text : c.texts) log.logLine(text);
        EXPECT_EQ(readFile(log.path()), c.bytes);
    }
}

TEST_F(BenchLogTest, NullOrEmptyTextDoesNotCreateTheFile) {
    log.logLine(nullptr);
    log.logLine("");
    log.logLine(std::string());
    log.appendLine("report.txt", nullptr);
    log.appendLine("report.txt", "");
    EXPECT_TRUE(files().empty());
}

TEST_F(BenchLogTest, AppendsToAnExistingFileWithoutTruncating) {
    // The earlier content is put there by the platform, not the log, so the result shows the log
    // opens for append.
    platform.writeFile(log.path(), "earlier\r\n");
    log.logLine(std::string("later\n"));
    EXPECT_EQ(readFile(log.path()), "earlier\r\nlater\r\n");
}

TEST_F(BenchLogTest, DeleteLogStartsAFreshLog) {
    log.logLine("first start\n");
    log.deleteLog();
    EXPECT_FALSE(fileExists(log.path()));
    log.logLine("second start\n");
    EXPECT_EQ(readFile(log.path()), "second start\r\n");
}

TEST_F(BenchLogTest, DeletingAMissingOrUndeletableFileIsSilent) {
    log.deleteLog();  // nothing there yet
    log.logLine("kept\n");
    // Deletion fails with EACCES, and the file with its earlier line stays as it was.
    platform.removeErrors[log.path()] = EACCES;
    log.deleteLog();
    EXPECT_EQ(readFile(log.path()), "kept\r\n");
}

TEST_F(BenchLogTest, AppendLineAndDeleteFileWorkOnTheNamedFile) {
    log.logLine("run\n");
    log.appendLine("report.txt", "Device\n");
    log.appendLine("report.txt", "  rate ");
    log.appendLine("report.txt", "44100\n");
    EXPECT_EQ(readFile("report.txt"), "Device\r\n  rate 44100\r\n");
    EXPECT_EQ(readFile(log.path()), "run\r\n");

    log.deleteFile("report.txt");
    EXPECT_FALSE(fileExists("report.txt"));
    EXPECT_TRUE(fileExists(log.path()));
}

TEST_F(BenchLogTest, AWriteFailureLosesTheTextSilently) {
    log.logLine("before\n");
    // Only the text written while the error is set is dropped. Once the error is cleared, writing
    // goes on in the same file.
    platform.writeErrors[log.path()] = ENOSPC;
    log.logLine("lost\n");
    platform.writeErrors.clear();
    log.logLine("after\n");
    EXPECT_EQ(readFile(log.path()), "before\r\nafter\r\n");
}

TEST_F(BenchLogTest, AFileThatCannotBeOpenedIsSilent) {
    // The directory does not exist: the real open fails, and the writer goes on.
    BenchLog blocked(platform, "no-such-dir/run.log");
    blocked.logLine("lost\n");
    EXPECT_FALSE(fileExists("no-such-dir/run.log"));
}

TEST_F(BenchLogTest, AHeldLogLeavesThePreviousRunsLogAsItWasUntilItBegins) {
    log.logLine("previous run\n");
    // From here the log's text is buffered. At begin() the file is emptied and " use2D" is joined
    // to the held "Enumerating:" line, which is why the later " Ok\n" finishes it.
    log.hold();
    log.logLine("Enumerating:\n");
    log.logLine(" use2D");
    log.logLine("");
    log.logLine(nullptr);
    log.appendLine("report.txt", "Device\n");  // other files are written at once
    EXPECT_EQ(readFile(log.path()), "previous run\r\n");
    EXPECT_EQ(readFile("report.txt"), "Device\r\n");

    log.begin();
    log.logLine(" Ok\n");
    EXPECT_EQ(readFile(log.path()), "Enumerating:\r\n use2D Ok\r\n");
    log.begin();  // once only: a begun log is never emptied again
    EXPECT_EQ(readFile(log.path()), "Enumerating:\r\n use2D Ok\r\n");
}

TEST_F(BenchLogTest, AHeldLogThatNeverBeginsWritesNothing) {
    log.hold();
    log.logLine("Enumerating:\n");
    EXPECT_TRUE(files().empty());
}

TEST_F(BenchLogTest, StoredTextTurnsOnlyTheFinalLineFeedIntoCrLf) {
    // storedText is the bare conversion used for every write, without any file.
    EXPECT_EQ(storedText("\n\nRates:\n"), "\n\nRates:\r\n");
    EXPECT_EQ(storedText("  dwMinSecondarySampleRate 100 "), "  dwMinSecondarySampleRate 100 ");
    EXPECT_EQ(storedText(""), "");
}

}  // namespace
}  // namespace loadprobe::engine
