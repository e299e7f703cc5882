// The analyzer's work as the window drives it: the order of a load, cancel and missing files,
// the grid's text, the numbers in it, and the two lines of a selected set.

#include "core/Analyzer.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "analyzer/RecordingUi.h"
#include "compare/Compare.h"
#include "core/XmlResults.h"
#include "support/FailingXmlAllocation.h"
#include "support/ResultsXml.h"
#include "support/TempDir.h"

namespace {

using namespace loadscope;
using loadscope::testing::quietSamples;
using loadscope::testing::RecordingUi;
using loadscope::testing::resultsFile;
using loadscope::testing::sampleTexts;
using loadscope::testing::SetText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(GridNumber, FourDecimalsAtMostSixSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5000"},
        {0.123456, "0.1235"},
        {1234.56789, "1234.5700"},
        {0.0, "0.0000"},
        {100.0, "100.0000"},
        {0.01, "0.0100"},
        {99.99999, "100.0000"},
        {9.99996, "10.0000"},
        {123.456789, "123.4570"},
        {123456.7, "123457.0000"},
        {999999.4, "999999.0000"},
        {-1234.56789, "-1234.5700"},
        {-0.5, "-0.5000"},
        {-0.00001, "0.0000"},  // rounded to zero: no sign
        {1e-7, "0.0000"},
        // More than six digits before the point: six significant digits and an exponent.
        {999999.6, "1.00000E+06"},
        {1234567.0, "1.23457E+06"},
        {-1234567.0, "-1.23457E+06"},
        {1e300, "1.00000E+300"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(gridNumber(value), text);
    }
}

TEST(GridText, StartsWithTheLabelsAndNeverLosesRows) {
    GridText grid;
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 7);
    EXPECT_EQ(grid.cell(0, 0), "Testing Mode");
    EXPECT_EQ(grid.cell(0, 5), "Standard Deviation");
    EXPECT_EQ(grid.cell(0, 6), "");
    grid.setRowCount(20);
    grid.setRowCount(8);
    EXPECT_EQ(grid.rowCount(), 20);
    grid.setCell(1, 19, "x");
    EXPECT_EQ(grid.cell(1, 19), "x");
    grid.setCell(5, 5, "outside");
    EXPECT_EQ(grid.cell(5, 5), "");
    EXPECT_EQ(grid.cell(-1, 0), "");
}

class AnalyzerTest : public loadprobe::testing::TempDirTest {
protected:
    // Writes the file and loads it through the open dialog.
    void open(const std::string& name, const std::string& xml) {
        std::ofstream(name, std::ios::binary) << xml;
        ui.nextFile = (std::filesystem::current_path() / name).string();
        ui.calls.clear();
        analyzer.GetDataBtnClick();
    }
    void cancel() {
        ui.nextFile.reset();
        ui.calls.clear();
        analyzer.GetDataBtnClick();
    }
    const GridText& grid() const { return analyzer.grid(); }

    RecordingUi ui;
    Analyzer analyzer{ui};
};

SetText emptySet(const std::vector<double>& samples) {
    return SetText{"Empty CPU test", "Software renderer", "0", "0", sampleTexts(samples)};
}

TEST_F(AnalyzerTest, LoadInOrderWithTheCaption) {
    open("VL3D_Tuesday.xml", resultsFile({emptySet({1.0, 2.0})}));
    EXPECT_THAT(ui.calls,
                ElementsAre("enableGrid", "clearChart", "chooseFile", "setCaption", "gridChanged"));
    EXPECT_EQ(ui.caption, "Vestrel 3DSound: Data Analyzer - VL3D_Tuesday.xml");
    EXPECT_THAT(ui.messages, IsEmpty());
}

TEST_F(AnalyzerTest, CancelOrMissingFileEmptiesSilently) {
    open("a.xml", resultsFile({emptySet({1.0, 2.0})}));
    cancel();
    EXPECT_THAT(ui.calls, ElementsAre("enableGrid", "clearChart", "chooseFile"));
    EXPECT_TRUE(analyzer.before().Sets.empty());
    EXPECT_TRUE(analyzer.after().Sets.empty());
    EXPECT_EQ(grid().cell(1, 0), "Empty CPU test");  // the grid keeps its earlier text

    open("b.xml", resultsFile({emptySet({1.0, 2.0})}));
    ui.nextFile = (std::filesystem::current_path() / "missing.xml").string();
    ui.calls.clear();
    analyzer.GetDataBtnClick();
    EXPECT_THAT(ui.calls, ElementsAre("enableGrid", "clearChart", "chooseFile"));
    EXPECT_TRUE(analyzer.after().Sets.empty());
    EXPECT_THAT(ui.messages, IsEmpty());
}

TEST_F(AnalyzerTest, UnreadableFileIsAFormatError) {
    std::filesystem::create_directory("folder.xml");
    ui.nextFile = (std::filesystem::current_path() / "folder.xml").string();
    analyzer.GetDataBtnClick();
    EXPECT_THAT(ui.messages, ElementsAre(kFormatError));
    EXPECT_EQ(ui.caption, kCaption);
}

// A name the system refuses to look at is reported with the system's reason, never passed over
// as missing nor called a format error.
TEST_F(AnalyzerTest, ANameTooLongSaysSo) {
    const std::string name = std::string(300, 'n') + ".xml";
    ui.nextFile = (std::filesystem::current_path() / name).string();
    analyzer.GetDataBtnClick();
    EXPECT_THAT(ui.messages, ElementsAre(name + ": cannot be opened: File name too long"));
    EXPECT_EQ(ui.caption, kCaption);
}

// Root reads any file: each load runs in a child that has become an ordinary user, and prints
// what the window would show. A file behind a folder the user may not enter is no missing file.
TEST_F(AnalyzerTest, AFileTheUserMayNotReadSaysPermissionDenied) {
    std::ofstream("locked.xml") << resultsFile({emptySet({1.0, 2.0})});
    ASSERT_EQ(::chmod("locked.xml", 0), 0);
    std::filesystem::create_directory("private");
    std::ofstream("private/inside.xml") << resultsFile({emptySet({1.0, 2.0})});
    ASSERT_EQ(::chmod("private", 0700), 0);
    for (const std::string name : {"locked.xml", "private/inside.xml"}) {
        SCOPED_TRACE(name);
        const std::string path = (std::filesystem::current_path() / name).string();
        const std::string shown = std::filesystem::path(name).filename().string();
        EXPECT_EXIT(
            {
                constexpr uid_t kNobody = 65534;
                if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                    ::setresuid(kNobody, kNobody, kNobody) != 0) {
                    std::_Exit(2);
                }
                RecordingUi child;
                Analyzer reader(child);
                child.nextFile = path;
                reader.GetDataBtnClick();
                for (const std::string& text : child.messages) {
                    std::fprintf(stderr, "[%s]", text.c_str());
                }
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0),
            "^\\[" + shown + ": cannot be opened: Permission denied\\]$");
    }
}

// Samples the figures of which overflow the plain sums: identical ones still load with no
// spread; a set whose spread is beyond every number stops the load, named in the message.
TEST_F(AnalyzerTest, FiguresBeyondTheRangeOfNumbersNeverReachTheGrid) {
    const SetText huge{.data = std::vector<std::string>(10, "1e300")};
    open("huge.xml", resultsFile({emptySet({1.0, 2.0}), huge}));
    ASSERT_THAT(ui.messages, IsEmpty());
    EXPECT_EQ(grid().cell(2, 4), "1.00000E+300");
    EXPECT_EQ(grid().cell(2, 5), "0.0000");

    const SetText apart{.data = {"1.797e308", "-1.797e308"}};
    open("apart.xml", resultsFile({emptySet({1.0, 2.0}), apart}));
    EXPECT_THAT(ui.messages,
                ElementsAre("The mean or standard deviation of set 2 (DirectSound 2D, Software "
                            "renderer) is beyond the range of numbers"));
    EXPECT_THAT(ui.calls, ::testing::Not(::testing::Contains("gridChanged")));
    EXPECT_EQ(grid().cell(2, 4), "1.00000E+300");  // the earlier file's grid stays
}

// Memory that runs out while the tree is built is named as such, in the window and in the
// comparison.
TEST_F(AnalyzerTest, MemoryThatRunsOutIsNamedNotAFormatError) {
    const std::string xml = resultsFile({emptySet({1.0, 2.0})});
    std::ofstream("results.xml") << xml;
    const loadscope::testing::FailingXmlAllocation exhausted;
    analyzer.loadDocument(xml, "results.xml");
    EXPECT_THAT(ui.messages, ElementsAre("results.xml: ran out of memory while it was read"));
    try {
        compare::readCompareRows("results.xml", [](const std::string&) {});
        ADD_FAILURE() << "compared without memory";
    } catch (const compare::CompareError& error) {
        EXPECT_STREQ(error.what(), kOutOfMemory);
    }
}

// Only a regular file is read: anything else, and a file too large to be a results file, ends
// in the window's one message at once, without reading or waiting. Should a load wait on the
// FIFO, the test opens its writing end after a while, so that it fails instead of hanging; a
// load that reads on and on ends the test program.
TEST_F(AnalyzerTest, SpecialAndHugeFilesAreFormatErrorsWithoutWaiting) {
    ASSERT_EQ(::mkfifo("pipe.xml", 0600), 0);
    std::ofstream("huge.xml").close();
    std::filesystem::resize_file("huge.xml", kMaxResultsFileBytes + 1);  // sparse: takes no room
    const std::string here = std::filesystem::current_path().string() + "/";
    for (const std::string& file :
         {here + "pipe.xml", std::string("/dev/zero"), here + "huge.xml"}) {
        SCOPED_TRACE(file);
        ui.messages.clear();
        ui.nextFile = file;
        auto load = std::async(std::launch::async, [this] { analyzer.GetDataBtnClick(); });
        if (load.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << "the load waits on the file";
            ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
            if (load.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
                std::fprintf(stderr, "the load of %s does not end\n", file.c_str());
                std::abort();
            }
        }
        load.get();
        EXPECT_THAT(ui.messages, ElementsAre(kFormatError));
        EXPECT_EQ(ui.caption, kCaption);
        EXPECT_TRUE(analyzer.before().Sets.empty());
    }
}

TEST(ResultsFileReader, ReadsARegularFileWholeAndNothingElse) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "/reader_good.xml";
    std::string bytes(200'000, 'x');  // more than one read's block
    bytes += "end";
    std::ofstream(good, std::ios::binary) << bytes;
    EXPECT_EQ(ReadResultsFile(good), bytes);
    std::filesystem::remove(good);

    const auto reason = [](const std::string& file) {
        try {
            ReadResultsFile(file);
        } catch (const ResultsFileError& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(reason(dir), "is a directory, not a regular file");
    EXPECT_EQ(reason("/dev/null"), "is a character device, not a regular file");
    EXPECT_EQ(reason(dir + "/reader_missing.xml"), "cannot be opened: No such file or directory");
}

TEST_F(AnalyzerTest, GridOfTheEmptySetAndTwoSoundSets) {
    open("r.xml",
         resultsFile(
             {emptySet({1.0, 3.0}),
              {"DirectSound 2D", "Card", "016", "44100", sampleTexts({10.0, 20.0, 30.0})},
              {"DirectSound 3D software", "Card", "16", "22050", sampleTexts({12.5, 12.5})}}));
    ASSERT_EQ(grid().columnCount(), 4);
    const std::vector<std::vector<std::string>> rows = {
        {"Testing Mode", "Empty CPU test", "DirectSound 2D", "DirectSound 3D software"},
        {"Device Name", "Software renderer", "Card", "Card"},
        {"Number of Buffers", "0", "16", "16"},
        {"Sample Rate", "0", "44100", "22050"},
        {"Mean of Distribution", "2.0000", "20.0000", "12.5000"},
        {"Standard Deviation", "1.4142", "10.0000", "0.0000"},
        {"1", "1.0000", "10.0000", "12.5000"},
        {"2", "3.0000", "20.0000", "12.5000"},
        {"3", "", "30.0000", ""},
    };
    ASSERT_EQ(grid().rowCount(), static_cast<int>(rows.size()));
    for (int row = 0; row < grid().rowCount(); ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(grid().cell(column, row), rows[row][column]) << column << ", " << row;
        }
    }
}

TEST_F(AnalyzerTest, TwoHundredSamplesMakeTwoHundredAndSixRows) {
    open("r.xml", resultsFile({emptySet(quietSamples(200, 20.0))}));
    EXPECT_EQ(grid().rowCount(), 206);
    EXPECT_EQ(grid().cell(0, 6), "1");
    EXPECT_EQ(grid().cell(0, 205), "200");
    EXPECT_EQ(grid().cell(1, 205), "21.0000");
}

// Rows never shrink; a smaller file leaves no sample of the larger one in its columns, and
// the columns follow the number of sets.
TEST_F(AnalyzerTest, ASmallerFileAfterALargerOne) {
    open("big.xml",
         resultsFile({emptySet(quietSamples(30, 5.0)), emptySet(quietSamples(30, 5.0))}));
    open("small.xml", resultsFile({emptySet({7.0, 8.0, 9.0})}));
    EXPECT_EQ(grid().columnCount(), 2);
    EXPECT_EQ(grid().rowCount(), 36);
    EXPECT_EQ(grid().cell(1, 8), "9.0000");
    EXPECT_EQ(grid().cell(1, 9), "");
    EXPECT_EQ(grid().cell(1, 35), "");
    EXPECT_EQ(grid().cell(2, 0), "");
}

TEST_F(AnalyzerTest, AFailedLoadKeepsTheGrid) {
    open("good.xml", resultsFile({emptySet({1.0, 3.0})}));
    open("bad.xml", resultsFile({emptySet({4.0, 5.0}), emptySet({})}));
    EXPECT_THAT(ui.messages, ElementsAre(kFormatError));
    EXPECT_EQ(ui.caption, "Vestrel 3DSound: Data Analyzer - bad.xml");
    EXPECT_EQ(grid().cell(1, 4), "2.0000");
    EXPECT_THAT(ui.calls, ::testing::Not(::testing::Contains("gridChanged")));
}

// Each set is filled under its own guard: the columns before a failing set stay.
TEST_F(AnalyzerTest, FillingStopsAtTheFirstSetThatFails) {
    open("bad.xml", resultsFile({emptySet({4.0, 6.0}), emptySet({}), emptySet({1.0, 2.0})}));
    ui.messages.clear();
    analyzer.DrawButtonClick();
    EXPECT_THAT(ui.messages, ElementsAre(kOpenFirst));
    EXPECT_EQ(grid().columnCount(), 3);
    EXPECT_EQ(grid().cell(1, 4), "5.0000");
    EXPECT_EQ(grid().cell(2, 0), "Empty CPU test");  // its texts, then its mean failed
    EXPECT_EQ(grid().cell(2, 4), "");
}

// The benchmark writes sets of one sample, and an idle machine gives long runs of its floor:
// both load whole, without a message, the one sample as its own mean with no deviation.
TEST_F(AnalyzerTest, OneSampleAndSteadySetsLoadWhole) {
    const std::vector<double> idle(240, 0.01);
    const std::vector<double> busy(100, 33.3);
    open("r.xml",
         resultsFile({emptySet({0.01}),
                      {"DirectSound 2D", "Card", "16", "44100", sampleTexts({12.5})},
                      emptySet(idle),
                      {"DirectSound 3D + EAX", "Card", "16", "44100", sampleTexts(busy)}}));
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_EQ(ui.calls.back(), "gridChanged");
    ASSERT_EQ(analyzer.after().Sets.size(), 4u);
    EXPECT_THAT(analyzer.after().Sets[0].Samples.Values(), ElementsAre(0.01));
    EXPECT_EQ(analyzer.after().Sets[2].Samples.Values(), idle);
    EXPECT_EQ(analyzer.after().Sets[3].Samples.Values(), busy);
    const std::vector<std::vector<std::string>> columns = {
        {"Empty CPU test", "Software renderer", "0", "0", "0.0100", "0.0000", "0.0100"},
        {"DirectSound 2D", "Card", "16", "44100", "12.5000", "0.0000", "12.5000", ""},
        {"Empty CPU test", "Software renderer", "0", "0", "0.0100", "0.0000", "0.0100"},
        {"DirectSound 3D + EAX", "Card", "16", "44100", "33.3000", "0.0000", "33.3000"},
    };
    for (int column = 1; column <= 4; ++column) {
        const auto& expected = columns[static_cast<size_t>(column - 1)];
        for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
            EXPECT_EQ(grid().cell(column, row), expected[static_cast<size_t>(row)])
                << column << ", " << row;
        }
    }
    const ChartLines lines = analyzer.selectColumn(2);
    EXPECT_THAT(lines.before, ElementsAre(12.5));
    EXPECT_THAT(lines.after, ElementsAre(12.5));
}

TEST_F(AnalyzerTest, AnalysisMessagesThenTheGrid) {
    // 11 of 100 samples far above the rest: the set fails; the next one is still analysed.
    std::vector<double> failing(100, 0.5);
    for (int k = 0; k < 11; ++k) failing[static_cast<size_t>(k * 9)] = 5.0;
    std::vector<double> spiked = quietSamples(100, 20.0);
    spiked[51] = 95.0;
    open("r.xml",
         resultsFile({{"DirectSound 2D", "Card", "16", "44100", sampleTexts(failing)},
                      {"DirectSound 3D + EAX", "Card", "16", "44100", sampleTexts(spiked)}}));
    EXPECT_THAT(ui.messages,
                ElementsAre("Test Failed. Too many random data in : DirectSound 2D - 11 "
                            "in compare of limit 100"));
    EXPECT_EQ(ui.calls.back(), "gridChanged");
    EXPECT_EQ(analyzer.after().Sets[0].SampleCount(), 100);
    EXPECT_EQ(analyzer.after().Sets[1].SampleCount(), 99);
    EXPECT_EQ(analyzer.before().Sets[1].SampleCount(), 100);
    EXPECT_EQ(grid().cell(2, 4), "19.9899");  // the mean of what is left: (2000 - 21) / 99
}

// The "after" line is the set's own list: past a removed sample its points move one place left.
TEST_F(AnalyzerTest, SelectedSetLines) {
    std::vector<double> spiked;
    for (int k = 0; k < 60; ++k) spiked.push_back((k % 2 == 0 ? 0.0 : 2.0) + k / 64.0);
    spiked[10] = 10.0;
    spiked[40] = 10.0;
    open("r.xml", resultsFile({emptySet({1.0, 2.0}), emptySet(spiked)}));
    const ChartLines lines = analyzer.selectColumn(2);
    EXPECT_EQ(lines.before, spiked);
    ASSERT_EQ(lines.after.size(), 58u);
    EXPECT_EQ(lines.after[9], spiked[9]);
    EXPECT_EQ(lines.after[10], spiked[11]);
    EXPECT_EQ(lines.after[38], spiked[39]);
    EXPECT_EQ(lines.after[39], spiked[41]);
    EXPECT_EQ(lines.after[57], spiked[59]);
    EXPECT_THAT(analyzer.selectColumn(1).after, ElementsAre(1.0, 2.0));
}

TEST_F(AnalyzerTest, NoSetForTheColumnIsAListError) {
    cancel();
    try {
        analyzer.selectColumn(1);
        FAIL() << "no list error";
    } catch (const ListIndexError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (0)");
    }
    open("r.xml", resultsFile({emptySet({1.0, 2.0})}));
    EXPECT_THROW(analyzer.selectColumn(2), ListIndexError);
    EXPECT_THROW(analyzer.selectColumn(0), ListIndexError);
}

}  // namespace
