// loadscope-cli --compare run as a program on files on disk: the table of every set in each
// format against the single-file grid, files that cannot be loaded among good ones, the usage
// errors, the scaling chart and the outputs that cannot be written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../support/ProgramRun.h"
#include "../support/SmallFileSystem.h"
#include "../support/WriteTargets.h"
#include "TempDirTest.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

using loadprobe::testing::ProgramRun;
using loadprobe::testing::SmallFileSystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Table = std::vector<std::vector<std::string>>;

// A program that waits on a FIFO fails the test instead of hanging it.
constexpr std::chrono::seconds kPatience{60};

// The table's column of each of the grid's first rows: mode, device, buffers, rate, mean and
// standard deviation.
constexpr size_t kColumnOfGridRow[] = {3, 2, 4, 5, 8, 9};

// These are the header row every table must have and the keys every JSON object must have; the
// table is indexed by their positions, so kColumnOfGridRow and the loops over columns 0 to 3, 4 to
// 7 and 10 rely on this order.
const std::vector<std::string> kColumns = {
    "file",        "cpu",          "device",          "mode", "sources",
    "sample_rate", "samples_read", "samples_removed", "mean", "standard_deviation",
    "net"};

// When stdoutPath is given, the program's standard output goes to that file, as with the full
// device further down. kPatience bounds how long the run may take.
ProgramRun compareCli(std::vector<std::string> args, const std::string& stdoutPath = {}) {
    // Without a display and without a chosen platform: pictures are drawn offscreen all the same.
    return loadprobe::testing::runProgram(LOADSCOPE_CLI, std::move(args),
                                          {{}, {"QT_QPA_PLATFORM", "DISPLAY"}},
                                          {stdoutPath, kPatience});
}

// The separator may be longer than one character: start moves past the whole separator, so "a | b"
// split on " | " gives "a" and "b". Empty parts are kept.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The lines of a text that ends in a line end.
std::vector<std::string> lines(const std::string& text, const std::string& end = "\n") {
    // The part after the last line end must be empty, which proves the text ended in one; it is
    // then dropped.
    std::vector<std::string> all = split(text, end);
    EXPECT_EQ(all.back(), "") << "the last line has no line end";
    all.pop_back();
    return all;
}

// Cells are split on tabs with no quoting, so a tab inside a cell would split it.
Table tsvTable(const std::string& text) {
    Table table;
    for (const std::string& line : lines(text)) table.push_back(split(line, "\t"));
    return table;
}

// RFC 4180: CRLF between records, quoted fields may hold anything, "" is one quote.
Table csvTable(const std::string& text) {
    // The table starts with one open record. A comma closes a field, and a CRLF outside quotes
    // closes the field and the record and opens the next one. After the last CRLF the open record
    // must have no fields and no pending text, and it is then dropped. For example a,"b""c"
    // followed by CRLF yields the fields a and b"c. A lone CR or LF stays in the field.
    Table table(1);
    std::string field;
    bool quoted = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            table.back().push_back(std::exchange(field, {}));
        } else if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            table.back().push_back(std::exchange(field, {}));
            table.emplace_back();
            ++at;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(table.back().empty() && field.empty()) << "the last record has no CRLF";
    table.pop_back();
    return table;
}

// Prints with the four decimals the tables use, so 45.0 becomes "45.0000".
std::string fixed4(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The sets of a batch pass: the idle set, 2D and 3D with `sources` on `device`.
std::vector<SetSpec> passSets(const std::string& device, int sources, double perSource) {
    // The number of sources also fills the buffers field of the 2D and 3D sets; the idle set has 0
    // in both of its fields.
    const std::string buffers = std::to_string(sources);
    std::vector<double> sound2d = samplesWithOutliers(60, 2);
    std::vector<double> sound3d = samplesWithOutliers(40, 0);
    // The 2D samples are raised by perSource times sources and the 3D samples by twice that. For
    // 16 sources at 0.1 each, that is 1.6 and 3.2.
    for (double& sample : sound2d) sample += perSource * sources;
    for (double& sample : sound3d) sample += 2 * perSource * sources;
    return {{"Empty CPU test", device, "0", "0", samplesWithOutliers(30, 1)},
            {"DirectSound 2D", device, buffers, "44100", sound2d},
            {"DirectSound 3D software", device, buffers, "44100", sound3d}};
}

std::string withCpu(std::string xml, const std::string& cpu) {
    // This relies on resultsXml writing exactly this CPU line. The new CPU text is escaped before
    // it is put into the XML.
    const std::string line = "<CPU>Test Processor 2400.00 Mhz</CPU>";
    return xml.replace(xml.find(line), line.size(), "<CPU>" + escaped(cpu) + "</CPU>");
}

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CompareCliTest : public TempDirTest {
protected:
    // Two passes on the software renderer, one on an awkwardly named card of another machine.
    void SetUp() override {
        TempDirTest::SetUp();
        // The third file name holds a comma and quotes, and kCard adds a pipe, angle brackets and
        // an ampersand. Between them they exercise CSV quoting, Markdown pipe escaping and XML
        // escaping.
        goodFiles = {write("Batch_VL3D_a.xml", resultsXml(passSets("Software renderer", 8, 0.1))),
                     write("Batch_VL3D_b.xml", resultsXml(passSets("Software renderer", 16, 0.1))),
                     write("other, \"machine\".xml",
                           withCpu(resultsXml(passSets(kCard, 8, 0.3)), "Other CPU, 3 GHz"))};
    }

    static constexpr const char* kCard = "Card, \"Pro\" | <7> & more";
    std::vector<std::string> goodFiles;
};

TEST_F(CompareCliTest, EveryFormatHoldsTheSameRowsAsTheSingleFileGrid) {
    std::vector<std::string> args = {"--compare"};
    args.insert(args.end(), goodFiles.begin(), goodFiles.end());
    const ProgramRun tsv = compareCli(args);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_THAT(tsv.err, IsEmpty());
    const Table table = tsvTable(tsv.out);
    // One header row, then three sets for each file.
    ASSERT_EQ(table.size(), 1u + 3 * goodFiles.size());
    EXPECT_EQ(table[0], kColumns);

    // The means and deviations of each file are its grid's, the texts its own.
    for (size_t file = 0; file < goodFiles.size(); ++file) {
        // Without --compare, the same program prints the single-file grid, whose column 0 holds
        // the labels and whose column set + 1 holds each set.
        const ProgramRun single = compareCli({goodFiles[file]});
        ASSERT_EQ(single.status, 0) << single.err;
        const Table grid = tsvTable(single.out);
        for (size_t set = 0; set < 3; ++set) {
            // Rows keep the order of the files and, within each file, the order of its sets.
            const std::vector<std::string>& row = table[1 + 3 * file + set];
            SCOPED_TRACE(row[0] + " " + row[3]);
            ASSERT_EQ(row.size(), kColumns.size());
            EXPECT_EQ(row[0], goodFiles[file]);
            for (size_t gridRow = 0; gridRow < std::size(kColumnOfGridRow); ++gridRow) {
                // Grid rows 0 to 5 go to table columns 3, 2, 4, 5, 8 and 9: mode, device, buffers,
                // rate, mean and deviation.
                const size_t column = kColumnOfGridRow[gridRow];
                EXPECT_EQ(row[column], grid[gridRow][set + 1]) << kColumns[column];
            }
            EXPECT_EQ(row[10].empty(), set == 0) << "only the idle set has no net load";
        }
    }
    // Row 7 is 1 + 3 × 2 + 0, the idle set of the third file.
    EXPECT_EQ(table[7][1], "Other CPU, 3 GHz");
    EXPECT_EQ(table[7][2], kCard);

    args.push_back("--format");
    args.push_back("csv");
    const ProgramRun csv = compareCli(args);
    EXPECT_EQ(csv.status, 0) << csv.err;
    // The CSV, parsed back by RFC 4180 rules, must equal the TSV table cell for cell.
    EXPECT_EQ(csvTable(csv.out), table);

    args.back() = "markdown";
    const ProgramRun markdown = compareCli(args);
    EXPECT_EQ(markdown.status, 0) << markdown.err;
    const std::vector<std::string> markdownLines = lines(markdown.out);
    ASSERT_EQ(markdownLines.size(), table.size() + 1);
    EXPECT_THAT(markdownLines[1], StartsWith("| --- |"));
    EXPECT_THAT(markdownLines[8], HasSubstr("| Card, \"Pro\" \\| <7> & more |"));
    for (const std::string& line : markdownLines) {
        // The leading "| " and trailing " |" stay attached to the first and last parts, so each
        // line splits into 11 parts. The escaped pipe is not a " | " and does not split.
        EXPECT_EQ(split(line, " | ").size(), kColumns.size()) << line;
    }

    args.back() = "json";
    const ProgramRun json = compareCli(args);
    EXPECT_EQ(json.status, 0) << json.err;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(document.isArray());
    const QJsonArray objects = document.array();
    // One object for each data row, in the table's order.
    ASSERT_EQ(static_cast<size_t>(objects.size()), table.size() - 1);
    QSet<QString> keys;
    for (const std::string& column : kColumns) keys.insert(QString::fromStdString(column));
    for (qsizetype index = 0; index < objects.size(); ++index) {
        const QJsonObject object = objects[index].toObject();
        const std::vector<std::string>& row = table[static_cast<size_t>(index) + 1];
        SCOPED_TRACE(row[0] + " " + row[3]);
        const QStringList names = object.keys();
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()), keys);
        // Columns 0 to 3 must be JSON strings and columns 4 to 7 integers; the default of -1 turns
        // a missing or non-integer value into a mismatch.
        for (size_t column = 0; column < 4; ++column) {
            EXPECT_EQ(object[QString::fromStdString(kColumns[column])].toString().toStdString(),
                      row[column]);
        }
        for (size_t column = 4; column < 8; ++column) {
            EXPECT_EQ(object[QString::fromStdString(kColumns[column])].toInteger(-1),
                      std::stoll(row[column]));
        }
        EXPECT_TRUE(object["mean"].isDouble());
        EXPECT_EQ(fixed4(object["mean"].toDouble()), row[8]);
        EXPECT_EQ(fixed4(object["standard_deviation"].toDouble()), row[9]);
        // The net load to the last bit: the mean less the mean of the file's idle set.
        const QJsonObject idle = objects[index - index % 3].toObject();
        if (row[10].empty()) {
            // Where the table's net cell is empty, the JSON holds null rather than a number.
            EXPECT_TRUE(object["net"].isNull());
        } else {
            EXPECT_EQ(fixed4(object["net"].toDouble()), row[10]);
            // Compared exactly, with no tolerance.
            EXPECT_EQ(object["net"].toDouble(),
                      object["mean"].toDouble() - idle["mean"].toDouble());
        }
    }
}

TEST_F(CompareCliTest, FilesThatCannotBeLoadedAreNamedAndTheOthersStillCount) {
    const std::string broken = write("broken.xml", "<TestResults><ResultsSet>");
    const std::string missing = path("missing.xml");
    const std::string pipe = path("pipe.xml");
    // A FIFO that nobody writes to; reading it would block, which the killed check below catches.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = path("huge.xml");
    std::ofstream(huge).close();
    // One byte over 1 GiB, 2^30 + 1 = 1073741825 bytes, the size the error message has to quote.
    std::filesystem::resize_file(huge, (std::uintmax_t{1} << 30) + 1);  // sparse

    const ProgramRun run = compareCli({"--compare", goodFiles[0], broken, missing, pipe,
                                       "/dev/zero", huge, goodFiles[1], "--format", "tsv"});

    ASSERT_FALSE(run.killed) << "loadscope-cli waits on a file";
    // Any file that cannot be loaded makes the status 1, yet the good files are still printed. The
    // errors come in the order of the arguments.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(
        lines(run.err),
        ElementsAre("loadscope-cli: " + broken + ": Incorrect format of XML-file",
                    "loadscope-cli: " + missing + ": no such file",
                    "loadscope-cli: " + pipe + ": is a FIFO, not a regular file",
                    "loadscope-cli: /dev/zero: is a character device, not a regular file",
                    "loadscope-cli: " + huge + ": is larger than 1 GiB (1073741825 bytes)"));
    const Table table = tsvTable(run.out);
    // The header plus three sets from each of the two good files.
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[1][0], goodFiles[0]);
    EXPECT_EQ(table[6][0], goodFiles[1]);
}

TEST_F(CompareCliTest, AnalysisMessagesFollowTheirFilesName) {
    // One spike among nine quiet samples is one more than the rejection may take.
    std::vector<double> spiked(9, 0.2);
    spiked[4] = 2.0;
    const std::string failing =
        write("failing.xml", resultsXml({{"DirectSound 2D", "Card", "8", "48000", spiked}}));

    const ProgramRun run = compareCli({"--compare", failing, goodFiles[0]});

    // A failed analysis is reported but leaves the status at 0, and the failing set still appears:
    // header, one set and three sets make five rows.
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(lines(run.err), ElementsAre("loadscope-cli: " + failing +
                                            ": Test Failed. Too many random data in : "
                                            "DirectSound 2D - 1 in compare of limit 9"));
    EXPECT_EQ(tsvTable(run.out).size(), 5u);
}

TEST_F(CompareCliTest, NoFileLoadedIsAnEmptyTableAndNoPicture) {
    const std::string broken = write("broken.xml", "not XML");
    const std::string png = path("scaling.png");

    const ProgramRun run =
        compareCli({"--compare", broken, "--format", "json", "--plot-scaling", png});

    EXPECT_EQ(run.status, 1);
    // With nothing loaded, the JSON is an empty array and the picture is not written.
    EXPECT_EQ(run.out, "[]\n");
    EXPECT_THAT(lines(run.err),
                ElementsAre("loadscope-cli: " + broken + ": Incorrect format of XML-file",
                            "loadscope-cli: " + png + ": not written, no FILE could be loaded"));
    EXPECT_FALSE(std::filesystem::exists(png));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "FILE" stands for a good file
    std::string err;
};

// Makes gtest print a parameter as its case name.
void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.name;
}

class CompareUsageTest : public CompareCliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CompareUsageTest, IsAUsageErrorThatWritesNothing) {
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        // "PNG" stands for x.png in the temporary directory, which a usage error must never
        // create.
        args.push_back(arg == "FILE" ? goodFiles[0] : arg == "PNG" ? path("x.png") : arg);
    }

    const ProgramRun run = compareCli(args);

    // Every usage error gives status 2, prints nothing to standard output and exactly one prefixed
    // line to standard error.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_EQ(run.err, "loadscope-cli: " + GetParam().err + "\n");
    EXPECT_FALSE(std::filesystem::exists(path("x.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Compare, CompareUsageTest,
    ::testing::Values(
        UsageCase{"no_file", {"--compare"}, "--compare needs at least one FILE"},
        UsageCase{"unknown_format",
                  {"--compare", "FILE", "--format", "xml"},
                  "unknown --format xml (tsv, csv, json or markdown)"},
        UsageCase{"format_without_name",
                  {"--compare", "FILE", "--format"},
                  "--format needs tsv, csv, json or markdown"},
        UsageCase{"format_twice",
                  {"--compare", "FILE", "--format", "csv", "--format", "json"},
                  "--format given twice"},
        UsageCase{
            "net_without_picture", {"--compare", "FILE", "--net"}, "--net needs --plot-scaling"},
        UsageCase{"picture_without_name",
                  {"--compare", "FILE", "--plot-scaling"},
                  "--plot-scaling needs PNG"},
        UsageCase{"grid_plot_too",
                  {"--compare", "FILE", "--plot", "1", "PNG"},
                  "--plot and --compare cannot go together"},
        UsageCase{
            "format_without_compare", {"FILE", "--format", "csv"}, "--format needs --compare"},
        UsageCase{"picture_without_compare",
                  {"FILE", "--plot-scaling", "PNG"},
                  "--plot-scaling needs --compare"},
        UsageCase{"unknown_option", {"--compare", "FILE", "--colour"}, "unknown option --colour"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompareCliTest, AfterTwoDashesEveryArgumentIsAFile) {
    // After "--", "--net" is taken as a file name. It does not exist, which gives status 1, while
    // the good file's header and three rows are still printed.
    const ProgramRun run = compareCli({"--compare", goodFiles[0], "--", "--net"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "loadscope-cli: --net: no such file\n");
    EXPECT_EQ(tsvTable(run.out).size(), 4u);
}

TEST_F(CompareCliTest, TheScalingChartIsDrawnWithoutADisplay) {
    std::vector<std::string> args = {"--compare"};
    args.insert(args.end(), goodFiles.begin(), goodFiles.end());
    const ProgramRun plain = compareCli(args);
    const std::string total = path("total.png");
    const std::string net = path("net.png");
    // The picture options come after the files, and the net run below reuses the same arguments
    // with only the picture name changed.
    args.insert(args.end(), {"--plot-scaling", total});

    const ProgramRun run = compareCli(args);
    args.back() = net;
    args.push_back("--net");
    const ProgramRun netRun = compareCli(args);

    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(netRun.status, 0) << netRun.err;
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_EQ(run.out, plain.out);
    const QImage picture(QString::fromStdString(total));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(900, 560));
    const QImage netPicture(QString::fromStdString(net));
    EXPECT_EQ(netPicture.size(), QSize(900, 560));
    // --net must give a different picture of the same size.
    EXPECT_NE(netPicture, picture);
}

TEST_F(CompareCliTest, OutputsThatCannotBeWrittenFailAndLeaveOldPicturesWhole) {
    // A scratch stand-in for /dev/full: the machine's own is never written to.
    const std::string fullDevice = path("full-device");
    // makeFullDevice returns an empty text when it succeeds and a reason when it cannot. Standard
    // output is then sent to the device, where writing it must fail with status 1 and this one
    // line.
    if (const std::string made = loadprobe::testing::makeFullDevice(fullDevice); made.empty()) {
        const ProgramRun toFull = compareCli({"--compare", goodFiles[0]}, fullDevice);
        EXPECT_EQ(toFull.status, 1);
        EXPECT_EQ(toFull.err,
                  "loadscope-cli: cannot write to standard output: No space left on device\n");
    } else {
        std::fprintf(stderr, "the full standard output is not tried: %s\n", made.c_str());
    }

    const std::string earlier = path("earlier.png");
    ASSERT_EQ(compareCli({"--compare", goodFiles[0], "--plot-scaling", earlier}).status, 0);
    const std::string picture = readFile(earlier);
    ASSERT_THAT(picture, StartsWith("\x89PNG"));
    // A full file system already holding an earlier picture under the target name.
    const SmallFileSystem disk(path("disk"), SmallFileSystem::Kind::Full,
                               {{"scaling.png", picture}});
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string png = (disk.path() / "scaling.png").string();

    const ProgramRun full = compareCli({"--compare", goodFiles[0], "--plot-scaling", png});

    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "loadscope-cli: cannot write " + png + ": No space left on device\n");
    // The table is printed before the picture is tried, so it is complete even though the picture
    // fails.
    EXPECT_EQ(tsvTable(full.out).size(), 4u) << "the table comes first";
    // The failed write must leave the earlier bytes unchanged and no other file beside them.
    EXPECT_TRUE(readFile(png) == picture) << "the earlier picture changed";
    EXPECT_THAT(disk.files(), ElementsAre("scaling.png"));
}

}  // namespace
}  // namespace loadscope::testing
