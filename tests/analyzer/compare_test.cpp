// The comparison of results files: one row per set read and analysed as the window does, the
// net load above the file's idle set, the files the window refuses, the table in each format
// and the progress line.

#include "compare/Compare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer/RecordingUi.h"
#include "compare/Progress.h"
#include "compare/TableFormat.h"
#include "core/Analyzer.h"
#include "support/ResultsXml.h"
#include "support/TempDir.h"

namespace {

using namespace loadscope;
using compare::CompareRow;
using compare::TableFormat;
using loadscope::testing::quietSamples;
using loadscope::testing::RecordingUi;
using loadscope::testing::resultsFile;
using loadscope::testing::sampleTexts;
using loadscope::testing::SetText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---- reading and analysing a file ----

// `count` quiet samples around `level` with `spikes` of them far above, spread out.
std::vector<double> spikedSamples(int count, double level, int spikes) {
    // Spikes go at index 7 + k*(count/4), so a caller must keep 7 + (spikes-1)*(count/4) below
    // count. For count 240 and 3 spikes they land at 7, 67 and 127, each set to 95.0 against a
    // level of 20.
    std::vector<double> samples = quietSamples(count, level);
    for (int k = 0; k < spikes; ++k) samples[static_cast<size_t>(7 + k * (count / 4))] = 95.0;
    return samples;
}

// This is a set in the idle mode text, with "0" buffers and rate and 20 quiet samples. The rows
// take the first such set in a file as the baseline for every other set's net load.
SetText idleSet(double level) {
    return {"Empty CPU test", "Software renderer", "0", "0", sampleTexts(quietSamples(20, level))};
}

// Each test writes its files by relative name. The compare reader gets that name, while the window
// is handed the absolute path, so both read the same bytes.
class CompareFileTest : public loadprobe::testing::TempDirTest {
protected:
    std::string write(const std::string& name, const std::string& xml) {
        // Binary mode writes the XML bytes unchanged, with no line-end translation, so the reader
        // and the window see identical input.
        std::ofstream(name, std::ios::binary) << xml;
        return name;
    }
    // Every message the reader reports goes into messages, and tests compare that with what the
    // window showed for the same file.
    std::vector<CompareRow> read(const std::string& path) {
        return compare::readCompareRows(
            path, [this](const std::string& text) { messages.push_back(text); });
    }
    // What the window makes of the same file.
    RecordingUi& openInWindow(const std::string& path) {
        // The recording window offers this path as the next file, and the button handler then
        // loads and analyses it as it would a user's pick.
        window.nextFile = (std::filesystem::current_path() / path).string();
        analyzer.GetDataBtnClick();
        return window;
    }

    std::vector<std::string> messages;
    RecordingUi window;
    // This is declared after window so that the window exists before the analyzer built on it,
    // since members are constructed in declaration order.
    Analyzer analyzer{window};
};

// There are three sets: the idle one at level 2, a 240-sample set with three spikes and "016"
// buffers, and a 30-sample set at level 35.
TEST_F(CompareFileTest, RowsAgreeWithTheWindowsGridAndCarryTheNetLoad) {
    const std::string file =
        write("batch.xml", resultsFile({idleSet(2.0),
                                        {"DirectSound 2D", "Card \"A\"", "016", "44100",
                                         sampleTexts(spikedSamples(240, 20.0, 3))},
                                        {"DirectSound 3D software", "Card \"A\"", "16", "22050",
                                         sampleTexts(quietSamples(30, 35.0))}}));

    const std::vector<CompareRow> rows = read(file);

    ASSERT_EQ(rows.size(), 3u);
    openInWindow(file);
    ASSERT_THAT(window.messages, IsEmpty());
    for (size_t index = 0; index < rows.size(); ++index) {
        // Grid columns for sets start at 1, so row index 0 is compared with column 1.
        const int column = static_cast<int>(index) + 1;
        EXPECT_EQ(rows[index].file, "batch.xml");
        EXPECT_EQ(rows[index].cpu, "Test Processor 2400.00 Mhz");
        EXPECT_EQ(rows[index].mode, analyzer.grid().cell(column, 0));
        EXPECT_EQ(rows[index].device, analyzer.grid().cell(column, 1));
        EXPECT_EQ(std::to_string(rows[index].sources), analyzer.grid().cell(column, 2));
        EXPECT_EQ(std::to_string(rows[index].sampleRate), analyzer.grid().cell(column, 3));
        // gridNumber is the grid's cell format with four decimals, so the row's mean and deviation
        // must agree to the digit the window shows.
        EXPECT_EQ(gridNumber(rows[index].mean), analyzer.grid().cell(column, 4));
        EXPECT_EQ(gridNumber(rows[index].standardDeviation), analyzer.grid().cell(column, 5));
        // The samples left after rejection must match the window's analysed collection, set by
        // set.
        EXPECT_EQ(rows[index].samplesRead - rows[index].samplesRemoved,
                  analyzer.after().Sets[index].SampleCount());
    }
    // The text "016" reads as 16, and the three spikes are the only samples rejected.
    EXPECT_EQ(rows[1].sources, 16);
    EXPECT_EQ(rows[1].samplesRead, 240);
    EXPECT_EQ(rows[1].samplesRemoved, 3);
    EXPECT_EQ(rows[2].samplesRemoved, 0);
    EXPECT_DOUBLE_EQ(rows[0].mean, 2.0);
    // The idle set is the baseline itself and gets no net load.
    EXPECT_FALSE(rows[0].net.has_value());
    ASSERT_TRUE(rows[1].net.has_value());
    EXPECT_DOUBLE_EQ(*rows[1].net, rows[1].mean - 2.0);
    // The mean of 35 minus the idle mean of 2 gives 33.
    EXPECT_DOUBLE_EQ(*rows[2].net, 33.0);
    EXPECT_THAT(messages, IsEmpty());
}

// A file without an idle set gives no row a net load.
TEST_F(CompareFileTest, TheNetLoadNeedsAnIdleSetWhereverItIs) {
    const SetText sound{"DirectSound 2D", "Card", "8", "44100", sampleTexts(quietSamples(10, 9))};
    const std::vector<CompareRow> without = read(write("no-idle.xml", resultsFile({sound})));
    ASSERT_EQ(without.size(), 1u);
    EXPECT_FALSE(without[0].net.has_value());

    // The first idle set is the baseline, even after the sound.
    const std::vector<CompareRow> after =
        read(write("late.xml", resultsFile({sound, idleSet(4.0), idleSet(7.0)})));
    // The sound at level 9 minus the first idle level of 4 gives 5. Both idle sets, including the
    // one at 7, are left without a net load.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_DOUBLE_EQ(*after[0].net, 5.0);
    EXPECT_FALSE(after[1].net.has_value());
    EXPECT_FALSE(after[2].net.has_value());
}

TEST_F(CompareFileTest, AFailedRejectionIsTheWindowsMessageAndTheSetStillCounts) {
    // 11 of 100 samples far above the rest: more than the rejection may take.
    std::vector<double> failing(100, 0.5);
    // Indices 0, 9, …, 90 are set to 5.0 against a level of 0.5.
    for (int k = 0; k < 11; ++k) failing[static_cast<size_t>(k * 9)] = 5.0;
    const std::string file = write(
        "failing.xml", resultsFile({{"DirectSound 2D", "Card", "16", "44100", sampleTexts(failing)},
                                    {"DirectSound 3D + EAX", "Card", "16", "44100",
                                     sampleTexts(spikedSamples(100, 20.0, 1))}}));

    const std::vector<CompareRow> rows = read(file);

    // The reader's messages must match the window's for the same file, word for word. The failing
    // set still yields a row with nothing removed, while the second set loses its one spike.
    EXPECT_EQ(messages, openInWindow(file).messages);
    EXPECT_THAT(messages, ElementsAre(HasSubstr("Too many random data in : DirectSound 2D")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].samplesRemoved, 0);
    EXPECT_EQ(rows[1].samplesRemoved, 1);
}

TEST_F(CompareFileTest, ACpuLineTheWindowNeverReadsDoesNotStopTheFile) {
    std::string xml = resultsFile({idleSet(1.0)});
    const std::string cpu = "<CPU>Test Processor 2400.00 Mhz</CPU>";
    // The CPU element is given a child element, so its text is no longer plain. The row still
    // comes out, with an empty cpu.
    xml.replace(xml.find(cpu), cpu.size(), "<CPU>one<b/>two</CPU>");

    const std::vector<CompareRow> rows = read(write("cpu.xml", xml));

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cpu, "");
}

// Each case is one way a file is refused, and reason is the exact what() text of the CompareError
// thrown.
struct RefusedCase {
    const char* name;
    std::string xml;      // the file's bytes; empty name below for the special ones
    std::string special;  // "missing", "directory" or "fifo" instead of a file
    std::string reason;
};

// This makes gtest name the case in its output instead of printing its bytes.
void PrintTo(const RefusedCase& param, std::ostream* out) {
    *out << param.name;
}

class RefusedFileTest : public CompareFileTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

std::string withSet(const SetText& set) {
    return resultsFile({idleSet(1.0), set});
}

// The path is built as the case asks: a directory, a FIFO, the written bytes, or nothing at all
// for "missing".
TEST_P(RefusedFileTest, IsRefusedWithTheReason) {
    const RefusedCase& refused = GetParam();
    const std::string path = "refused.xml";
    if (refused.special == "directory") {
        std::filesystem::create_directory(path);
    } else if (refused.special == "fifo") {
        // mkfifo with owner read and write needs a POSIX system, and the test fails outright if
        // the FIFO cannot be made.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (refused.special.empty()) {
        write(path, refused.xml);
    }

    // A refused file must throw CompareError and must report nothing through the message callback.
    try {
        read(path);
        ADD_FAILURE() << "the file was read";
    } catch (const compare::CompareError& error) {
        EXPECT_EQ(error.what(), refused.reason);
    }
    EXPECT_THAT(messages, IsEmpty());
    // Only for format errors is the window checked as well, and it must show that same single
    // message.
    if (refused.reason == kFormatError) {
        EXPECT_THAT(openInWindow(path).messages, ElementsAre(kFormatError));
    }
}

// The last three cases are refused for what the path is. The others are refused for their content:
// broken XML, an empty file, another root name, no set, a set without samples, a decimal comma, or
// buffers that are not an integer.
INSTANTIATE_TEST_SUITE_P(
    Compare, RefusedFileTest,
    ::testing::Values(
        RefusedCase{"not_well_formed", "<TestResults><ResultsSet>", "", kFormatError},
        RefusedCase{"empty_file", "", "", kFormatError},
        RefusedCase{"other_root", resultsFile({idleSet(1.0)}, "Results"), "", kFormatError},
        RefusedCase{"no_set", resultsFile({}), "", kFormatError},
        RefusedCase{"set_without_samples", withSet({"DirectSound 2D", "Card", "16", "44100", {}}),
                    "", kFormatError},
        RefusedCase{"decimal_comma", withSet({"DirectSound 2D", "Card", "16", "44100", {"12,5"}}),
                    "", kFormatError},
        RefusedCase{"buffers_not_a_number",
                    withSet({"DirectSound 2D", "Card", "sixteen", "44100", {"12.5"}}), "",
                    kFormatError},
        RefusedCase{"missing", "", "missing", "no such file"},
        RefusedCase{"directory", "", "directory", "is a directory, not a regular file"},
        RefusedCase{"fifo", "", "fifo", "is a FIFO, not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the table ----

std::vector<CompareRow> awkwardRows() {
    // The sound row's texts hold what each format must escape. There is a comma in the file name
    // and quotes in the cpu. The device has a tab, pipes, a backslash, CR LF, byte 0x01 and a
    // two-byte UTF-8 character.
    CompareRow sound;
    sound.file = "runs/a,b.xml";
    sound.cpu = "CPU \"X\" 2.4 GHz";
    sound.device = "Card\t|1|\\2\r\n\x01\xC3\xA9";  // ends in e acute
    sound.mode = "DirectSound 2D";
    sound.sources = 16;
    sound.sampleRate = 44100;
    sound.samplesRead = 240;
    sound.samplesRemoved = 3;
    sound.mean = 12.345678;
    sound.standardDeviation = 0.5;
    sound.net = 2.25;
    // The idle row leaves sources, rate and removed count at zero, as every table shows. It leaves
    // net empty, which prints as an empty cell or as null.
    CompareRow idle;
    idle.file = "b.xml";
    idle.cpu = "CPU";
    idle.device = "Soft";
    idle.mode = compare::kIdleModeText;
    idle.samplesRead = 10;
    idle.mean = 1.0;
    idle.standardDeviation = 0.125;
    return {sound, idle};
}

// The table is written into a string so that whole outputs can be compared byte for byte.
std::string table(TableFormat format, const std::vector<CompareRow>& rows) {
    std::ostringstream out;
    compare::writeTable(out, format, rows);
    return out.str();
}

struct FormatCase {
    const char* name;
    TableFormat format;
    std::string empty;  // the table of no rows
    std::string full;   // the table of awkwardRows()
};

void PrintTo(const FormatCase& param, std::ostream* out) {
    *out << param.name;
}

class TableFormatTest : public ::testing::TestWithParam<FormatCase> {};

// An empty row list still yields the header, or "[]" in JSON.
TEST_P(TableFormatTest, WritesTheHeaderAndEscapesEveryText) {
    EXPECT_EQ(table(GetParam().format, {}), GetParam().empty);
    EXPECT_EQ(table(GetParam().format, awkwardRows()), GetParam().full);
}

// A decimal comma (and thousands grouping) in the C++ locale, and in the C locale where the
// machine has one, for as long as it lives.
class CommaLocale {
public:
    // std::locale::global returns the locale it replaces, which is kept for the destructor. The
    // first C locale name the machine accepts is used, and if none is accepted, only the C++
    // locale has the comma.
    CommaLocale()
        : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal))) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) break;
        }
    }
    ~CommaLocale() {
        // The C locale goes back to "C", not to whatever it was before.
        std::locale::global(previous_);
        std::setlocale(LC_ALL, "C");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    // With grouping "\3" and '.' as the separator, 44100.5 prints as "44.100,5", which is the
    // probe the test checks.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    std::locale previous_;
};

TEST_P(TableFormatTest, NumbersKeepTheirPointWhateverTheLocale) {
    // Under the comma locale the table must still come out exactly as under the classic one.
    const CommaLocale comma;
    std::ostringstream probe;
    probe << 44100.5;
    ASSERT_EQ(probe.str(), "44.100,5") << "the comma locale is not in effect";
    EXPECT_EQ(table(GetParam().format, awkwardRows()), GetParam().full);
}

// CSV lines end in CR LF, while TSV and Markdown lines end in LF.
const std::string kTsvHeader =
    "file\tcpu\tdevice\tmode\tsources\tsample_rate\tsamples_read\tsamples_removed\tmean\t"
    "standard_deviation\tnet\n";
const std::string kCsvHeader =
    "file,cpu,device,mode,sources,sample_rate,samples_read,samples_removed,mean,"
    "standard_deviation,net\r\n";
// Markdown right-aligns the seven numeric columns.
const std::string kMarkdownHeader =
    "| file | cpu | device | mode | sources | sample_rate | samples_read | samples_removed | "
    "mean | standard_deviation | net |\n"
    "| --- | --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n";

INSTANTIATE_TEST_SUITE_P(
    Compare, TableFormatTest,
    ::testing::Values(
        FormatCase{"tsv", TableFormat::Tsv, kTsvHeader,
                   kTsvHeader +
                       "runs/a,b.xml\tCPU \"X\" 2.4 GHz\tCard\\t|1|\\\\2\\r\\n\\x01\xC3\xA9\t"
                       "DirectSound 2D\t16\t44100\t240\t3\t12.3457\t0.5000\t2.2500\n"
                       "b.xml\tCPU\tSoft\tEmpty CPU test\t0\t0\t10\t0\t1.0000\t0.1250\t\n"},
        FormatCase{
            "csv", TableFormat::Csv, kCsvHeader,
            kCsvHeader +
                "\"runs/a,b.xml\",\"CPU \"\"X\"\" 2.4 GHz\",Card\\t|1|\\\\2\\r\\n\\x01\xC3\xA9,"
                "DirectSound 2D,16,44100,240,3,12.3457,0.5000,2.2500\r\n"
                "b.xml,CPU,Soft,Empty CPU test,0,0,10,0,1.0000,0.1250,\r\n"},
        FormatCase{"markdown", TableFormat::Markdown, kMarkdownHeader,
                   kMarkdownHeader +
                       "| runs/a,b.xml | CPU \"X\" 2.4 GHz | Card \\|1\\|\\\\2   \xC3\xA9 | "
                       "DirectSound 2D | 16 | 44100 | 240 | 3 | 12.3457 | 0.5000 | 2.2500 |\n"
                       "| b.xml | CPU | Soft | Empty CPU test | 0 | 0 | 10 | 0 | 1.0000 | 0.1250 "
                       "|  |\n"},
        FormatCase{"json", TableFormat::Json, "[]\n",
                   "[\n"
                   "  {\"file\": \"runs/a,b.xml\", \"cpu\": \"CPU \\\"X\\\" 2.4 GHz\", "
                   "\"device\": \"Card\\u0009|1|\\\\2\\u000d\\u000a\\u0001\xC3\xA9\", "
                   "\"mode\": \"DirectSound 2D\", \"sources\": 16, \"sample_rate\": 44100, "
                   "\"samples_read\": 240, \"samples_removed\": 3, \"mean\": 12.345678, "
                   "\"standard_deviation\": 0.5, \"net\": 2.25},\n"
                   "  {\"file\": \"b.xml\", \"cpu\": \"CPU\", \"device\": \"Soft\", "
                   "\"mode\": \"Empty CPU test\", \"sources\": 0, \"sample_rate\": 0, "
                   "\"samples_read\": 10, \"samples_removed\": 0, \"mean\": 1.0, "
                   "\"standard_deviation\": 0.125, \"net\": null}\n"
                   "]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case is a device name's bytes and the exact JSON text expected for them.
struct JsonTextCase {
    const char* name;
    std::string device;
    std::string json;
};

void PrintTo(const JsonTextCase& param, std::ostream* out) {
    *out << param.name;
}

class JsonTextTest : public ::testing::TestWithParam<JsonTextCase> {};

// Names and paths are bytes; the JSON must stay UTF-8 for any parser.
TEST_P(JsonTextTest, DeviceNameIsValidJson) {
    std::vector<CompareRow> rows = awkwardRows();
    // Only the device changes, so the match pins its escaped text between its own key and the next
    // one.
    rows[0].device = GetParam().device;
    EXPECT_THAT(table(TableFormat::Json, rows),
                HasSubstr("\"device\": \"" + GetParam().json + "\", \"mode\""));
}

INSTANTIATE_TEST_SUITE_P(
    Compare, JsonTextTest,
    ::testing::Values(JsonTextCase{"control_characters",
                                   "a\x1f\x7f"
                                   "b",
                                   "a\\u001f\\u007f"
                                   "b"},
                      JsonTextCase{"c1_control", "a\xC2\x9B\xC2\xA0", "a\\u009b\xC2\xA0"},
                      JsonTextCase{"four_byte_character", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
                      JsonTextCase{"stray_bytes",
                                   "\xFF"
                                   "a\xC3",
                                   "\\ufffda\\ufffd"},
                      JsonTextCase{"overlong_slash", "\xC0\xAF", "\\ufffd\\ufffd"},
                      JsonTextCase{"surrogate_half", "\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"}),
    [](const auto& info) { return std::string(info.param.name); });

// A spreadsheet runs a cell that starts with =, +, -, @ (or a tab or carriage return it
// strips) as a formula: such a text gets a leading quote, a negative number does not.
TEST(CsvCells, ATextThatWouldStartAFormulaIsGuardedAndANumberIsNot) {
    struct Case {
        std::string device;
        std::string cell;
    };
    // The guard quote goes before the text, and the usual escaping follows. So "\tx" becomes '\tx,
    // and "=a,b" is quoted whole after guarding. A text with a space before '=', or with '='
    // further in, is left alone, and an empty text stays empty.
    const Case cases[] = {
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@a", "'@a"},
        {"\tx", "'\\tx"},
        {"\rx", "'\\rx"},
        {"a=b", "a=b"},
        {" =x", " =x"},
        {"=a,b", "\"'=a,b\""},
        {"=\"q\"", "\"'=\"\"q\"\"\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::vector<CompareRow> rows = awkwardRows();
        rows[0].device = c.device;
        // A net of -0.5 prints as -0.5000 with no quote, because only texts are guarded.
        rows[0].net = -0.5;
        // The match starts at the end of the cpu cell, so it pins the device cell between its
        // neighbours.
        EXPECT_THAT(table(TableFormat::Csv, rows),
                    HasSubstr(" 2.4 GHz\"," + c.cell +
                              ",DirectSound 2D,16,44100,240,3,12.3457,"
                              "0.5000,-0.5000\r\n"));
    }
}

TEST(MarkdownCells, EveryControlIsASpace) {
    std::vector<CompareRow> rows = awkwardRows();
    rows[0].device =
        "a\x1B[2J\xC2\x9B\x7F"
        "b";
    // Each control character becomes one space, including ESC, the two-byte C1 control and DEL. So
    // "a", ESC, "[2J", C1, DEL, "b" reads as "a [2J  b".
    EXPECT_THAT(table(TableFormat::Markdown, rows), HasSubstr("| a [2J  b |"));
}

// Infinity and NaN become null in JSON and "inf" and "nan" in TSV, while a finite 1e21 keeps its
// exponent form in JSON.
TEST(TableNumbers, BeyondTheDoubleRangeJsonHasNullAndTheTextFormatsSayInf) {
    std::vector<CompareRow> rows = awkwardRows();
    rows[0].mean = std::numeric_limits<double>::infinity();
    rows[0].standardDeviation = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THAT(table(TableFormat::Json, rows),
                HasSubstr("\"mean\": null, \"standard_deviation\": null, \"net\": 2.25}"));
    EXPECT_THAT(table(TableFormat::Tsv, rows), HasSubstr("\t3\tinf\tnan\t2.2500\n"));
    rows[0].mean = 1e21;
    EXPECT_THAT(table(TableFormat::Json, rows), HasSubstr("\"mean\": 1e+21,"));
}

// Names must match exactly, so other case, abbreviations and trailing blanks are all refused.
TEST(TableFormatName, OnlyTheFourNames) {
    EXPECT_EQ(compare::parseTableFormat("tsv"), TableFormat::Tsv);
    EXPECT_EQ(compare::parseTableFormat("csv"), TableFormat::Csv);
    EXPECT_EQ(compare::parseTableFormat("json"), TableFormat::Json);
    EXPECT_EQ(compare::parseTableFormat("markdown"), TableFormat::Markdown);
    for (const char* other : {"", "TSV", "md", "xml", "json "}) {
        EXPECT_FALSE(compare::parseTableFormat(other).has_value()) << other;
    }
}

// ---- progress ----

class ProgressTest : public ::testing::Test {
protected:
    // The clock moves only when a test calls wait, and it starts at the epoch.
    void wait(int milliseconds) { now += std::chrono::milliseconds(milliseconds); }

    std::ostringstream err;
    compare::Progress::Clock::time_point now{};
};

// From t=0, reading 2 at 200 ms draws nothing and reading 3 at 300 ms draws. Reading 4 at 350 ms,
// 50 ms after a draw, does not draw, but reading 5 at 410 ms does. Each draw starts with CR and
// the erase-line sequence, so it overwrites the last one.
TEST_F(ProgressTest, ALongRunRedrawsAFewTimesASecondAndWipesItsLine) {
    {
        compare::Progress shown(err, true, 10, [this] { return now; });
        shown.reading(1);
        wait(200);
        shown.reading(2);
        EXPECT_EQ(err.str(), "") << "a quick run shows nothing";
        wait(100);
        shown.reading(3);
        wait(50);
        shown.reading(4);
        wait(60);
        shown.reading(5);
        EXPECT_EQ(err.str(), "\r\x1b[Kreading 3/10\r\x1b[Kreading 5/10");
        shown.clear();
        // The second clear adds nothing, because the line is already wiped.
        shown.clear();
        EXPECT_EQ(err.str(), "\r\x1b[Kreading 3/10\r\x1b[Kreading 5/10\r\x1b[K");
        wait(200);
        // After a clear the next due reading draws again, and leaving the scope wipes the line
        // once more.
        shown.reading(9);
    }
    EXPECT_THAT(err.str(), ::testing::EndsWith("\r\x1b[Kreading 9/10\r\x1b[K"));
}

// With the terminal flag false nothing is written, even after five seconds of readings and a
// clear.
TEST_F(ProgressTest, NothingWhenNotATerminal) {
    {
        compare::Progress hidden(err, false, 10, [this] { return now; });
        for (size_t number = 1; number <= 10; ++number) {
            wait(500);
            hidden.reading(number);
        }
        hidden.clear();
    }
    EXPECT_EQ(err.str(), "");
}

}  // namespace
