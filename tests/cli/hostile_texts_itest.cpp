// Both command-line programs run as programs on texts made to attack a terminal or a
// spreadsheet: escape sequences, C1 controls, a tab and a line feed that forge a row or a
// message, spreadsheet formulas. Every output format and every message keeps them visible and
// harmless; a plain accented name comes through as it is.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/ProgramRun.h"
#include "support/ResultsXml.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct HostileText {
    const char* name;
    std::string text;
    std::string shown;  // as the programs print it
};

const std::string kStereo = "St\xC3\xA9r\xC3\xA9o";

const std::vector<HostileText> kHostile = {
    {"terminal title", "\x1B]0;title\x07", "\\x1b]0;title\\x07"},
    {"clear screen", "\x1B[2J", "\\x1b[2J"},
    {"C1 CSI",
     "\xC2\x9B"
     "2J",
     "\\xc2\\x9b2J"},
    {"DEL",
     "a\x7F"
     "b",
     "a\\x7fb"},
    {"forged row", "Card\nMean of Distribution\t99.0000", "Card\\nMean of Distribution\\t99.0000"},
    {"forged message", "x.xml: y\nloadscope-cli: other.xml: forged",
     "x.xml: y\\nloadscope-cli: other.xml: forged"},
    {"formula", "=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")"},
    {"plus", "+1", "+1"},
    {"minus", "-2", "-2"},
    {"at", "@a", "@a"},
    {"plain accents", kStereo, kStereo},
};

// The offset of the first control character (C0, DEL, C1 in UTF-8) that is not one of the
// format's own, or npos.
size_t rawControl(const std::string& text, std::string_view own) {
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80;
        if (c1 || byte == 0x7F || (byte < 0x20 && own.find(text[at]) == std::string_view::npos)) {
            return at;
        }
    }
    return std::string::npos;
}

size_t lineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string fileName(const HostileText& hostile) {
    return hostile.text + ".xml";
}

class HostileTexts : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
#ifndef LOADSCOPE_CLI
        GTEST_SKIP() << "loadscope-cli is not built here";
#endif
        write("plain.xml", "Card", "Processor");
        for (const HostileText& hostile : kHostile) {
            write(fileName(hostile), hostile.text, hostile.text);
        }
    }

    // An idle set, a set the rejection takes one sample from and a set it gives up on, whose
    // message quotes its mode: the hostile text is the device, the processor and that mode.
    static void write(const std::string& file, const std::string& text, const std::string& cpu) {
        using loadscope::testing::escaped;
        using loadscope::testing::resultsFile;
        using loadscope::testing::sampleTexts;
        using loadscope::testing::SetText;
        std::vector<double> failing(100, 0.5);
        for (int k = 0; k < 11; ++k) failing[static_cast<size_t>(k * 9)] = 5.0;
        std::vector<double> spiked(100, 20.0);
        spiked[50] = 90.0;
        std::string xml = resultsFile(
            {SetText{"Empty CPU test", escaped(text), "0", "0",
                     sampleTexts({0.1, 0.15, 0.2, 0.125})},
             SetText{"DirectSound 2D", escaped(text), "16", "44100", sampleTexts(spiked)},
             SetText{escaped(text), escaped(text), "16", "44100", sampleTexts(failing)}});
        const std::string processor = "Test Processor 2400.00 Mhz";
        xml.replace(xml.find(processor), processor.size(), escaped(cpu));
        std::ofstream(file, std::ios::binary) << xml;
    }

    static ProgramRun loadscope(std::vector<std::string> args) {
#ifdef LOADSCOPE_CLI
        return runProgram(LOADSCOPE_CLI, std::move(args));
#else
        return {};
#endif
    }
};

TEST_F(HostileTexts, TheGridKeepsItsRowsAndEscapesEveryText) {
    const ProgramRun plain = loadscope({"plain.xml"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_THAT(plain.out, HasSubstr("Card"));
    for (const HostileText& hostile : kHostile) {
        SCOPED_TRACE(hostile.name);
        const ProgramRun run = loadscope({"--", fileName(hostile)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(rawControl(run.out, "\t\n"), std::string::npos) << run.out;
        EXPECT_EQ(lineCount(run.out), lineCount(plain.out)) << run.out;
        EXPECT_THAT(run.out, HasSubstr(hostile.shown));
        // The forged row is not a row of its own.
        EXPECT_THAT(run.out, Not(HasSubstr("\nMean of Distribution\t99.0000")));
        // The rejection's message quotes the mode: one line, escaped.
        EXPECT_EQ(rawControl(run.err, "\n"), std::string::npos) << run.err;
        EXPECT_EQ(lineCount(run.err), lineCount(plain.err)) << run.err;
        EXPECT_THAT(run.err, HasSubstr(hostile.shown));
    }
}

TEST_F(HostileTexts, EveryCompareFormatEscapesEveryText) {
    struct Format {
        const char* name;
        std::string_view ownControls;
        size_t linesBesidesRows;
    };
    const Format formats[] = {
        {"tsv", "\t\n", 1}, {"csv", "\r\n", 1}, {"json", "\n", 2}, {"markdown", "\n", 2}};
    std::vector<std::string> args = {"--compare", "--format", "", "--"};
    for (const HostileText& hostile : kHostile) args.push_back(fileName(hostile));
    const size_t rows = 3 * kHostile.size();
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        args[2] = format.name;
        const ProgramRun run = loadscope(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(rawControl(run.out, format.ownControls), std::string::npos) << run.out;
        EXPECT_EQ(lineCount(run.out), rows + format.linesBesidesRows) << run.out;
        EXPECT_THAT(run.out, HasSubstr(kStereo));
        // One message per file, the rejection's, after the file's name; none forged.
        EXPECT_EQ(rawControl(run.err, "\n"), std::string::npos) << run.err;
        EXPECT_EQ(lineCount(run.err), kHostile.size()) << run.err;
        for (const HostileText& hostile : kHostile) {
            EXPECT_THAT(run.err, HasSubstr("loadscope-cli: " + hostile.shown + ".xml: "))
                << hostile.name;
        }
    }
}

// A spreadsheet runs a cell that starts with =, +, - or @ as a formula: every text cell that
// does is guarded by a quote, the numbers are not.
TEST_F(HostileTexts, CsvCellsNeverStartAFormula) {
    std::vector<std::string> args = {"--compare", "--format", "csv", "--"};
    for (const HostileText& hostile : kHostile) args.push_back(fileName(hostile));
    const ProgramRun run = loadscope(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::regex_search(run.out, std::regex("(^|\n|,)[=+@-]"))) << run.out;
    EXPECT_THAT(run.out, HasSubstr(",\"'=HYPERLINK(\"\"x\"\")\","));
    EXPECT_THAT(run.out, HasSubstr("\n\"'=HYPERLINK(\"\"x\"\").xml\","));
    for (const char* guarded : {",'+1,", ",'-2,", ",'@a,", "\n'-2.xml,", "\n'@a.xml,"}) {
        EXPECT_THAT(run.out, HasSubstr(guarded));
    }
    EXPECT_THAT(run.out, HasSubstr("\n" + kStereo + ".xml," + kStereo + "," + kStereo + ","));
}

TEST_F(HostileTexts, MessagesNamingAFileStayOneEscapedLine) {
    for (const HostileText& hostile : kHostile) {
        SCOPED_TRACE(hostile.name);
        const std::string missing = hostile.text + ".missing";
        struct Command {
            std::vector<std::string> args;
            int status;
        };
        const Command commands[] = {{{"--", missing}, 2},
                                    {{"--compare", "--", missing}, 1},
                                    {{"--" + hostile.text, "plain.xml"}, 2}};
        for (const Command& command : commands) {
            const ProgramRun run = loadscope(command.args);
            EXPECT_EQ(run.status, command.status);
            EXPECT_EQ(rawControl(run.err, "\n"), std::string::npos) << run.err;
            EXPECT_EQ(lineCount(run.err), 1u) << run.err;
            EXPECT_THAT(run.err, StartsWith("loadscope-cli: "));
            EXPECT_THAT(run.err, HasSubstr(hostile.shown));
        }
    }
}

// After "--" every argument is a file, however it looks; before it an option stays one.
TEST_F(HostileTexts, AfterTheEndOfTheOptionsEveryArgumentIsAFile) {
    const ProgramRun plain = loadscope({"plain.xml"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const char* name : {"--help", "--version", "-h"}) {
        SCOPED_TRACE(name);
        const ProgramRun missing = loadscope({"--", name});
        EXPECT_EQ(missing.status, 2);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err, std::string("loadscope-cli: ") + name + ": no such file\n");

        std::filesystem::copy_file("plain.xml", name);
        const ProgramRun grid = loadscope({"--", name});
        EXPECT_EQ(grid.status, 0) << grid.err;
        EXPECT_EQ(grid.out, plain.out);
        const ProgramRun compared = loadscope({"--compare", "--", name});
        EXPECT_EQ(compared.status, 0) << compared.err;
        EXPECT_THAT(compared.out, HasSubstr(std::string("\n") + name + "\tProcessor\tCard\t"));
    }
    const ProgramRun help = loadscope({"--help", "--", "plain.xml"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: loadscope-cli"));
}

}  // namespace
}  // namespace loadprobe::testing
