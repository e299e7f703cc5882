// The scaling table loadprobe-cli prints after a batch, on the virtual clock and the fake sound
// system: its shape, its figures against the saved files' own samples, the passes it leaves
// out and the command that plots the files.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Stat/Summary.h"
#include "cli/BatchTable.h"
#include "cli/Cli.h"
#include "engine/Results.h"
#include "support/FakeIdleCounter.h"
#include "support/FakeSoundSystem.h"
#include "support/StoppingPlatform.h"
#include "support/TempDir.h"

namespace loadprobe::testing {
namespace {

// A clock on the wall that moves with the virtual one, so that every pass of a batch saves a
// file of its own instead of replacing the previous one.
class WallClockPlatform : public StoppingPlatform {
public:
    platform::LocalTime localTime() override {
        const uint64_t seconds =
            time.hour * 3600u + time.minute * 60u + time.second + elapsedMs() / 1000;
        platform::LocalTime now = time;
        now.hour = static_cast<uint16_t>(seconds / 3600 % 24);
        now.minute = static_cast<uint16_t>(seconds / 60 % 60);
        now.second = static_cast<uint16_t>(seconds % 60);
        return now;
    }
};

std::string fixed4(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

// One set of a saved file, read back with the XML library alone.
struct SavedSet {
    std::string mode;
    std::vector<double> samples;
};

std::vector<SavedSet> readSets(const std::string& file) {
    TiXmlDocument document;
    EXPECT_TRUE(document.LoadFile(file.c_str())) << file;
    std::vector<SavedSet> sets;
    const TiXmlElement* root = document.RootElement();
    for (const TiXmlElement* set = root ? root->FirstChildElement("ResultsSet") : nullptr; set;
         set = set->NextSiblingElement("ResultsSet")) {
        SavedSet saved{set->FirstChildElement("TestMode")->GetText(), {}};
        for (const TiXmlElement* r = set->FirstChildElement("Result"); r;
             r = r->NextSiblingElement("Result")) {
            saved.samples.push_back(std::stod(r->FirstChildElement("Data")->GetText()));
        }
        sets.push_back(saved);
    }
    return sets;
}

double plainMean(const std::vector<double>& samples) {
    double sum = 0;
    for (const double s : samples) sum += s;
    return sum / static_cast<double>(samples.size());
}

// What a batch printed, cut at the table: the per-pass lines, then the table's lines from its
// title to the plotting command.
struct BatchOutput {
    std::vector<std::string> passLines;
    std::vector<std::string> savedFiles;
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::string command;
    bool hasTable = false;
};

BatchOutput cut(const std::string& text) {
    BatchOutput output;
    std::vector<std::string> lines = split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        output.passLines.push_back(lines[i]);
        if (lines[i].rfind("Saved ", 0) == 0) output.savedFiles.push_back(lines[i].substr(6));
    }
    if (i + 2 >= lines.size()) return output;
    output.hasTable = true;
    output.title = lines[++i];
    output.header = split(lines[++i], '\t');
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
        output.rows.push_back(split(lines[i], '\t'));
    }
    if (i + 1 < lines.size()) output.command = lines[i + 1];
    EXPECT_EQ(i + 2, lines.size()) << "the command is the last line";
    return output;
}

constexpr const char* kTitle =
    "Batch scaling: mean load in percent after outlier rejection, by mode and sources";

class BatchTableTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sound.addDevice("Card One", "one.so");  // 64 3D buffers, every EAX probe answered
    }

    int run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        platform.nowNs = 0;
        auto counter = std::make_unique<FakeIdleCounter>(&platform);
        counter->counts = counts;
        return cli::runCli(
            args, {platform, sound, out, err, {}, false, std::move(counter), {}, &platform.stop});
    }

    // Scripts the idle counter so that sample k of set `set` (0 the idle set, then the modes in
    // the order they run) of pass `pass` reads load(pass, set, k) percent. The meter weighs a
    // count against the interval since the previous sample: 500 ms, but 2000 ms of warm-up
    // before the idle set's first sample and 2500 ms before a mode's first one.
    void scriptLoads(int sets, int samples, const std::function<double(int, int, int)>& load) {
        counts.clear();
        for (int pass = 0; pass < 5; ++pass) {
            for (int set = 0; set < sets; ++set) {
                for (int k = 0; k < samples; ++k) {
                    const double ms = k > 0 ? 500 : set == 0 ? 2000 : 2500;
                    const double idleShare = (100.0 - load(pass, set, k)) / 99.99;
                    counts.push_back(static_cast<uint64_t>(idleShare * ms * kIterationsPerMs));
                }
            }
        }
    }

    static constexpr double kIterationsPerMs = engine::kCalibrationIterations / 1000.0;

    WallClockPlatform platform;
    FakeSoundSystem sound;
    std::deque<uint64_t> counts;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(BatchTableTest, EveryCellIsTheAnalysedMeanOfItsSetInTheSavedFile) {
    // 40 samples a set (20 s), enough for the rejection to remove a sample far above the
    // rest: one in the 2D set of the third pass and one in the idle set of the fifth.
    scriptLoads(3, 40, [](int pass, int set, int k) {
        if ((pass == 2 && set == 1 && k == 17) || (pass == 4 && set == 0 && k == 30)) return 5.0;
        return 0.4 + set * (0.2 + 0.1 * pass) + (k * 7 % 5) * 0.01;
    });
    ASSERT_EQ(run({"--batch", "--time", "20", "--modes", "2d,eax"}), 0) << err.str();
    const BatchOutput output = cut(out.str());

    // The per-pass lines come first, as they always did.
    ASSERT_EQ(output.passLines.size(), 21u);
    EXPECT_EQ(output.passLines[0],
              "mode\tsources\tsample_rate\tsamples\tmean_load_percent\tbenchmark_cpu_percent\t"
              "server_cpu_percent");
    ASSERT_EQ(output.savedFiles.size(), 5u);

    ASSERT_TRUE(output.hasTable) << out.str();
    EXPECT_EQ(output.title, kTitle);
    EXPECT_EQ(output.header, (std::vector<std::string>{"mode", "8", "16", "24", "32", "64"}));
    ASSERT_EQ(output.rows.size(), 3u);
    std::map<std::string, const std::vector<std::string>*> rowOf;
    for (const auto& row : output.rows) {
        ASSERT_EQ(row.size(), 6u);
        rowOf[row[0]] = &row;
    }
    EXPECT_EQ(output.rows[0][0], "Empty CPU test");  // the idle baseline first, as in the file
    EXPECT_EQ(output.rows[1][0], "DirectSound 2D");
    EXPECT_EQ(output.rows[2][0], "DirectSound 3D + EAX");

    size_t rejected = 0;
    for (size_t pass = 0; pass < output.savedFiles.size(); ++pass) {
        const std::vector<SavedSet> sets = readSets(output.savedFiles[pass]);
        ASSERT_EQ(sets.size(), 3u);
        for (const SavedSet& set : sets) {
            SCOPED_TRACE(output.savedFiles[pass] + ": " + set.mode);
            ASSERT_EQ(set.samples.size(), 40u);
            const auto summary =
                loadscope::stat::SummarizeSet(set.samples, set.mode, [](const std::string&) {});
            ASSERT_TRUE(rowOf.count(set.mode));
            EXPECT_EQ((*rowOf[set.mode])[pass + 1], fixed4(summary.mean));
            if (summary.samplesRemoved > 0) {
                ++rejected;
                EXPECT_NE((*rowOf[set.mode])[pass + 1], fixed4(plainMean(set.samples)));
            }
        }
    }
    EXPECT_EQ(rejected, 2u) << "the two sets with a sample far above the rest";

    std::string command = "loadscope-cli --compare";
    for (const auto& file : output.savedFiles) command += " " + file;
    EXPECT_EQ(output.command, command + " --plot-scaling scaling.png");
}

TEST_F(BatchTableTest, ASetWithTooManyOutliersStillHasItsFigureAndIsReported) {
    // 8 samples a set: one outlier found is already more than a tenth of them. The last sample
    // of every 2D set is one.
    scriptLoads(
        2, 8, [](int, int set, int k) { return set == 1 && k == 7 ? 1.9 : 0.3 + (k % 2) * 0.01; });
    ASSERT_EQ(run({"--batch", "--time", "4", "--modes", "2d"}), 0) << err.str();
    const BatchOutput output = cut(out.str());
    ASSERT_TRUE(output.hasTable) << out.str();
    ASSERT_EQ(output.rows.size(), 2u);

    std::string messages;
    for (size_t pass = 0; pass < output.savedFiles.size(); ++pass) {
        for (const SavedSet& set : readSets(output.savedFiles[pass])) {
            const auto summary = loadscope::stat::SummarizeSet(
                set.samples, set.mode, [&](const std::string& text) { messages += text + "\n"; });
            const auto& row = set.mode == output.rows[0][0] ? output.rows[0] : output.rows[1];
            EXPECT_EQ(row[pass + 1], fixed4(summary.mean)) << set.mode;
        }
    }
    std::string expected;
    for (int pass = 0; pass < 5; ++pass) {
        expected +=
            "Test Failed. Too many random data in : DirectSound 2D - 1 in compare of limit 8\n";
    }
    ASSERT_EQ(messages, expected) << "the samples are not what the test means them to be";
    // Said on standard error once each, in the order the sets were saved, after the progress.
    const std::string text = err.str();
    ASSERT_GE(text.size(), messages.size());
    EXPECT_EQ(text.substr(text.size() - messages.size()), messages);
}

TEST_F(BatchTableTest, APassThatCouldNotSaveHasNoColumn) {
    ASSERT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 0) << err.str();
    const std::vector<std::string> names = cut(out.str()).savedFiles;
    ASSERT_EQ(names.size(), 5u);
    for (const auto& name : names) std::filesystem::remove(name);

    // The same batch again on the same clock, with a folder where its third file would go.
    std::filesystem::create_directory(names[2]);
    EXPECT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 1);
    EXPECT_NE(err.str().find("Cannot save " + names[2] + ": "), std::string::npos) << err.str();
    const BatchOutput output = cut(out.str());
    ASSERT_TRUE(output.hasTable) << out.str();
    EXPECT_EQ(output.header, (std::vector<std::string>{"mode", "8", "16", "32", "64"}));
    for (const auto& row : output.rows) EXPECT_EQ(row.size(), 5u) << row[0];
    EXPECT_EQ(output.command, "loadscope-cli --compare " + names[0] + " " + names[1] + " " +
                                  names[3] + " " + names[4] + " --plot-scaling scaling.png");
}

TEST_F(BatchTableTest, NoTableWithoutASavedPassOrAfterAStop) {
    platform.stopAtMs = 9000;  // in the second pass
    platform.signal = 2;
    EXPECT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 130);
    const BatchOutput stopped = cut(out.str());
    EXPECT_EQ(stopped.savedFiles.size(), 1u);
    EXPECT_FALSE(stopped.hasTable) << out.str();

    // A single run is no batch: no table either.
    platform.stop = 0;
    platform.stopAtMs = std::numeric_limits<uint64_t>::max();
    ASSERT_EQ(run({"--time", "0", "--modes", "2d"}), 0) << err.str();
    EXPECT_FALSE(cut(out.str()).hasTable) << out.str();

    // Not one pass saved.
    for (const auto& name : files()) std::filesystem::remove_all(name);
    ASSERT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 0);
    const std::vector<std::string> names = cut(out.str()).savedFiles;
    for (const auto& name : names) std::filesystem::remove(name);
    for (const auto& name : names) std::filesystem::create_directory(name);
    EXPECT_EQ(run({"--batch", "--time", "0", "--modes", "2d"}), 1);
    EXPECT_EQ(out.str(), "");
}

// A set the analyzer would not read has no figure: printf's texts for an infinite or undefined
// load are no numbers to it, and a set without samples has no mean.
TEST(AnalysedMean, OnlyASetOfNumbersHasAFigure) {
    const std::pair<std::vector<const char*>, std::optional<double>> cases[] = {
        {{"1.50000000", "2.50000000"}, 2.0},    {{"1.50000000", "nan"}, std::nullopt},
        {{"-nan", "1.50000000"}, std::nullopt}, {{"inf"}, std::nullopt},
        {{"1.50000000", ""}, std::nullopt},     {{}, std::nullopt},
    };
    for (const auto& [texts, mean] : cases) {
        TiXmlElement set("ResultsSet");
        engine::appendTextElement(set, "TestMode", "DirectSound 2D");
        for (const char* text : texts) {
            TiXmlElement result("Result");
            TiXmlElement data("Data");
            if (*text != '\0') data.InsertEndChild(TiXmlText(text));
            result.InsertEndChild(data);
            set.InsertEndChild(result);
        }
        std::vector<std::string> messages;
        EXPECT_EQ(cli::analysedMean(set, messages), mean) << texts.size();
        EXPECT_TRUE(messages.empty());
    }
}

TEST(ShellQuoted, QuotesOnlyWhatAShellWouldReadOtherwise) {
    const std::pair<std::string, std::string> cases[] = {
        {"Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml",
         "Batch_VL3D_Tuesday_04_November_2003_15_22_30.xml"},
        {"runs/a-1,b+2:c=3@d%4.xml", "runs/a-1,b+2:c=3@d%4.xml"},
        {"two words.xml", "'two words.xml'"},
        {"it's.xml", "'it'\\''s.xml'"},
        {"$HOME*.xml", "'$HOME*.xml'"},
        {"", "''"},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(cli::shellQuoted(word), quoted) << word;
}

}  // namespace
}  // namespace loadprobe::testing
