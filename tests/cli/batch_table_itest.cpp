// A real batch on the software renderer, then the real loadscope-cli on the files it saved: the
// batch's table prints the means the analyzer finds, and the command it prints plots them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

// std::getline drops a final empty field, so one is added back: "a\tb\t" gives {"a", "b", ""}. An
// empty text gives no fields.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// Four decimals, the form the batch table prints its means in, so a mean found by loadscope-cli
// can be compared with a table cell as text.
std::string fixed4(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The lines of text from the first blank one on, without it.
std::vector<std::string> tableOf(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    // A text ending in a newline splits into one empty last piece; dropping it keeps that final
    // newline from counting as a blank line.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    size_t blank = 0;
    while (blank < lines.size() && !lines[blank].empty()) ++blank;
    // Without a blank line there is no table, so the result is empty.
    if (blank == lines.size()) return {};
    return {lines.begin() + static_cast<long>(blank) + 1, lines.end()};
}

class BatchOnThisMachine : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
#ifndef LOADSCOPE_CLI
        // Without LOADSCOPE_CLI defined there is no analyzer to compare with, so every test of
        // this fixture is skipped.
        GTEST_SKIP() << "loadscope-cli is not built here";
#endif
    }

    static ProgramRun loadscope(std::vector<std::string> args) {
#ifdef LOADSCOPE_CLI
        // The offscreen platform lets the plotting program run where no display is available.
        return runProgram(LOADSCOPE_CLI, std::move(args), {{"QT_QPA_PLATFORM=offscreen"}, {}});
#else
        return {};
#endif
    }

    // The software renderer's index in the device list.
    static std::string softwareRenderer() {
        // The last listing line naming the software renderer wins; the index stays empty when none
        // does.
        const ProgramRun list = runProgram(LOADPROBE_CLI, {"--list-devices"});
        std::string index;
        for (const std::string& line : split(list.out, '\n')) {
            if (line.find("\tSoftware renderer (no output)") != std::string::npos) {
                index = line.substr(0, line.find('\t'));
            }
        }
        return index;
    }
};

TEST_F(BatchOnThisMachine, TheTableHoldsTheMeansLoadscopeComparesAndItsCommandPlotsThem) {
    const std::string device = softwareRenderer();
    ASSERT_FALSE(device.empty());
    // A batch of one-second passes in 2D alone; the checks below expect five passes, so five saved
    // files.
    const ProgramRun batch =
        runProgram(LOADPROBE_CLI, {"--device", device, "--batch", "--time", "1", "--modes", "2d"});
    ASSERT_EQ(batch.status, 0) << batch.err;

    // Title, sources, the idle set and 2D, a blank line, the command.
    const std::vector<std::string> table = tableOf(batch.out);
    // The six lines are counted from the line after the first blank one, so the per-pass lines
    // before it play no part.
    ASSERT_EQ(table.size(), 6u) << batch.out;
    const std::vector<std::string> sources = split(table[1], '\t');
    // The mode column, then one column of sources per pass.
    ASSERT_EQ(sources.size(), 6u) << table[1];
    EXPECT_EQ(sources[0], "mode");
    EXPECT_EQ(sources[1], "8");
    EXPECT_EQ(sources[4], "32");
    const std::map<std::string, std::vector<std::string>> rows = {
        {"Empty CPU test", split(table[2], '\t')}, {"DirectSound 2D", split(table[3], '\t')}};
    for (const auto& [mode, row] : rows) {
        ASSERT_EQ(row.size(), 6u) << table[2] << "\n" << table[3];
        EXPECT_EQ(row[0], mode);
    }
    EXPECT_EQ(table[4], "");

    const std::vector<std::string> command = split(table[5], ' ');
    // The program, --compare, the five files, then --plot-scaling and its image name.
    ASSERT_EQ(command.size(), 9u) << table[5];
    ASSERT_EQ(command[0], "loadscope-cli");
    ASSERT_EQ(command[1], "--compare");
    const std::vector<std::string> files(command.begin() + 2, command.begin() + 7);
    for (const auto& file : files) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;

    std::vector<std::string> compareArgs = {"--compare"};
    compareArgs.insert(compareArgs.end(), files.begin(), files.end());
    const ProgramRun compare = loadscope(compareArgs);
    ASSERT_EQ(compare.status, 0) << compare.err;
    std::vector<std::string> lines = split(compare.out, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(lines.size(), 11u) << compare.out;  // header, two sets in each of five files
    std::map<std::string, size_t> column;
    const std::vector<std::string> names = split(lines[0], '\t');
    // Columns are found by header name, so the check holds whatever order loadscope-cli prints
    // them in.
    for (size_t i = 0; i < names.size(); ++i) column[names[i]] = i;
    for (const char* name : {"file", "mode", "mean"}) ASSERT_TRUE(column.count(name)) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = split(lines[i], '\t');
        ASSERT_EQ(row.size(), names.size()) << lines[i];
        const auto pass = std::find(files.begin(), files.end(), row[column["file"]]);
        ASSERT_NE(pass, files.end()) << lines[i];
        // Every mode the analyzer reports must be one of the two rows the batch printed.
        ASSERT_TRUE(rows.count(row[column["mode"]])) << lines[i];
        // A file's place among the five picks its column, plus one for the mode column; e.g. the
        // third file is cell 3 of its row.
        EXPECT_EQ(rows.at(row[column["mode"]])[static_cast<size_t>(pass - files.begin()) + 1],
                  fixed4(std::stod(row[column["mean"]])))
            << lines[i];
    }

    // The command as printed, with the program of this build.
    const ProgramRun plot = loadscope({command.begin() + 1, command.end()});
    EXPECT_EQ(plot.status, 0) << plot.err;
    // scaling.png is a relative name, so it is looked for in the test's working directory.
    ASSERT_TRUE(std::filesystem::is_regular_file("scaling.png")) << plot.err;
    EXPECT_GT(std::filesystem::file_size("scaling.png"), 0u);
}

}  // namespace
}  // namespace loadprobe::testing
