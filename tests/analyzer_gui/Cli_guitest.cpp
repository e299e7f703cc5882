// loadscope-cli, run as a program: its grid and messages against the window's on the same file,
// its exit statuses and its chart pictures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTest>

#include "ScriptedDialogs.h"
#include "TempDirTest.h"
#include "mainform/TMainForm1.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The status stays at -1, with empty texts, when runCli gives up on the program.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Unless withPlatform is false, the program inherits this process's environment unchanged; false
// strips only QT_QPA_PLATFORM, so the program starts without a chosen platform. A run that takes
// over 120 seconds or does not exit normally adds a failure and yields the default CliRun.
CliRun runCli(const QStringList& args, bool withPlatform = true) {
    QProcess process;
    if (!withPlatform) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
    }
    process.start(LOADSCOPE_CLI, args);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "loadscope-cli did not finish normally";
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Empty parts are kept, so "a\tb\t" gives "a", "b" and "", and an empty text gives a single empty
// part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Lines of a text that ends in a line break.
std::vector<std::string> lines(const std::string& text) {
    // The part after the last line break must be empty, which proves the text ended in one; it is
    // then dropped, so an empty text gives no lines.
    std::vector<std::string> all = split(text, '\n');
    EXPECT_EQ(all.back(), "") << "the last line has no line break";
    all.pop_back();
    return all;
}

// The file of the window's tests plus a set whose every sample lies above its mean (all 33.3):
// the analysis reports it as failed.
std::vector<SetSpec> setsWithAFailure() {
    std::vector<SetSpec> sets = threeSets();
    // One spike among nine quiet samples is one more than the rejection may take.
    std::vector<double> spiked(9, 0.2);
    // Nine samples of 0.2, with the middle one at 2.0.
    spiked[4] = 2.0;
    sets.push_back({"DirectSound 3D hardware", "Card & <Co>", "8", "48000", spiked});
    return sets;
}

class CliTest : public TempDirTest {};

TEST_F(CliTest, PrintsTheWindowsGridAndMessagesForTheSameFile) {
    const std::string file = write("VL3D_same.xml", resultsXml(setsWithAFailure()));

    DialogScript script;
    // The scripted dialogs answer the window's file dialog with the next entry of script.files,
    // which is why the file is queued before the button is clicked.
    ui::TMainForm1 window(std::make_unique<ScriptedDialogs>(script), ui::ChartView::Animation::Off);
    script.files.push_back(file);
    QTest::mouseClick(&window.SpeedButton1(), Qt::LeftButton);
    // The window's grid is indexed as [column][row], as the comparison below shows.
    const auto table = tableText(window.StringGrid1());
    ASSERT_EQ(script.messages.size(), 1u);  // the failed set
    // Five columns: the label column, which is column 0, and one column for each of the four sets.
    ASSERT_EQ(table.size(), 5u);

    const CliRun run = runCli({QString::fromStdString(file)});

    EXPECT_EQ(run.status, 0);
    // Each message box the window showed must come out as one line on standard error, in the same
    // order.
    EXPECT_EQ(lines(run.err), script.messages);
    const std::vector<std::string> rows = lines(run.out);
    // The program prints the grid row by row, one line per row with its cells separated by tabs,
    // so its line count is the grid's row count and each line has one cell per column.
    ASSERT_EQ(rows.size(), table[0].size());
    EXPECT_THAT(rows[0], StartsWith("Testing Mode\t"));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::vector<std::string> cells = split(rows[row], '\t');
        ASSERT_EQ(cells.size(), table.size()) << "row " << row;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            EXPECT_EQ(cells[column], table[column][row]) << column << "," << row;
        }
    }
}

struct StatusCase {
    const char* name;
    std::vector<std::string> args;  // "FILE", "BROKEN" and "MISSING" stand for test files
    int status;
    bool printsGrid;
    // The part is looked for anywhere in standard error, and that output must also be exactly one
    // line long.
    std::string err;  // a part of standard error; empty: nothing there
};

class CliStatusTest : public CliTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CliStatusTest, ExitsWithTheStatusOfTheOutcome) {
    const std::string good = write("good.xml", resultsXml(threeSets()));
    // XML that is cut off before its elements close.
    const std::string broken = write("broken.xml", "<TestResults><ResultsSet>");
    QStringList args;
    for (const std::string& arg : GetParam().args) {
        // Placeholders become paths in the temporary directory; "MISSING" names a file that is
        // never written. Any other argument is passed unchanged.
        const std::string actual = arg == "FILE"      ? good
                                   : arg == "BROKEN"  ? broken
                                   : arg == "MISSING" ? path("missing.xml")
                                                      : arg;
        args << QString::fromStdString(actual);
    }

    const CliRun run = runCli(args);

    EXPECT_EQ(run.status, GetParam().status);
    // Only runs that print the grid are checked for its header; a failed run must leave standard
    // output empty, and the output of a successful run without a grid, as with --help, is not
    // looked at here.
    if (GetParam().printsGrid) {
        EXPECT_THAT(run.out, StartsWith("Testing Mode\t"));
    } else if (GetParam().status != 0) {
        EXPECT_THAT(run.out, IsEmpty());
    }
    if (GetParam().err.empty()) {
        EXPECT_THAT(run.err, IsEmpty());
    } else {
        EXPECT_THAT(run.err, HasSubstr(GetParam().err));
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    }
}

// Status 0 is success, 1 is a file that could not be loaded and 2 is a usage error, a missing file
// among them. Each case's name also names the test, and the cases on column 0 and column 4 show
// that only columns 1 to 3 of a three-set grid can be plotted.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliStatusTest,
    ::testing::Values(
        StatusCase{"loaded", {"FILE"}, 0, true, ""},
        StatusCase{"load_failed", {"BROKEN"}, 1, false, "Incorrect format of XML-file\n"},
        StatusCase{"missing_file", {"MISSING"}, 2, false, "missing.xml: no such file"},
        StatusCase{"no_file", {}, 2, false, "missing FILE"},
        StatusCase{"two_files", {"FILE", "FILE"}, 2, false, "more than one FILE"},
        StatusCase{"unknown_option", {"FILE", "--colour"}, 2, false, "unknown option --colour"},
        StatusCase{"plot_without_png", {"FILE", "--plot", "2"}, 2, false, "--plot needs"},
        StatusCase{"plot_label_column", {"FILE", "--plot", "0", "x.png"}, 2, false, "COLUMN"},
        StatusCase{"plot_past_the_grid",
                   {"FILE", "--plot", "4", "x.png"},
                   2,
                   false,
                   "not in the grid (1 to 3)"},
        StatusCase{"help", {"--help"}, 0, false, ""},
        StatusCase{"version", {"--version"}, 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    // The usage line begins with the options the program takes.
    EXPECT_THAT(runCli({"--help"}).out,
                StartsWith("Usage: loadscope-cli FILE [--plot COLUMN PNG]"));
    EXPECT_THAT(runCli({"--version"}).out, StartsWith("loadscope-cli "));
}

// Counts only the pixels whose colour matches exactly.
int countPixels(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST_F(CliTest, PlotDrawsTheChosenColumnsSetWithoutADisplay) {
    const std::string file = write("plot.xml", resultsXml(threeSets()));
    const std::string png = path("chart.png");
    const CliRun plain = runCli({QString::fromStdString(file)});

    // Run without a platform chosen, so the picture has to be drawn without a display.
    const CliRun run =
        runCli({QString::fromStdString(file), "--plot", "2", QString::fromStdString(png)},
               /*withPlatform=*/false);

    ASSERT_EQ(run.status, 0) << run.err;
    // Plotting must not change what goes to standard output.
    EXPECT_EQ(run.out, plain.out);
    EXPECT_THAT(run.err, IsEmpty());
    QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(585, 265));
    // Both colours are counted as exact values, and each must cover more than 200 pixels for the
    // picture to count as drawn.
    const int lime = countPixels(picture, QColor(0, 255, 0));
    const int white = countPixels(picture, Qt::white);
    EXPECT_GT(lime, 200);
    EXPECT_GT(white, 200);

    // Another column, another picture.
    const std::string small = path("small.png");
    // Plotting column 1 must give a picture that differs from the one for column 2.
    ASSERT_EQ(
        runCli({QString::fromStdString(file), "--plot", "1", QString::fromStdString(small)}).status,
        0);
    const QImage emptySet(QString::fromStdString(small));
    EXPECT_NE(emptySet, picture);
}

}  // namespace
}  // namespace loadscope::testing
