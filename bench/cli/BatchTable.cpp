#include "cli/BatchTable.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <system_error>

#include "Stat/Summary.h"
#include "cli/SavedSets.h"
#include "engine/Texts.h"
#include "platform/Format.h"
#include "platform/Terminal.h"

namespace loadprobe::cli {

namespace {

constexpr const char* kTableTitle =
    "Batch scaling: mean load in percent after outlier rejection, by mode and sources";
constexpr const char* kModeColumn = "mode";
constexpr const char* kMeanFormat = "%.4f";
constexpr const char* kPlotProgram = "loadscope-cli --compare";
constexpr const char* kPlotOption = "--plot-scaling scaling.png";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A sample as the analyzer reads it. The texts are our own "%3.8f", so only what printf makes
// of an infinite or undefined load can be refused: the analyzer refuses "inf" and "nan"
// (from_chars would take them) and the file with them.
std::optional<double> sampleValue(std::string_view text) {
    const size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() <= first || !(isDigit(text[first]) || text[first] == '.')) return {};
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end) return {};
    return value;
}

// Characters no POSIX shell gives a meaning to in a word.
bool isPlainInShell(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("_-.,/+:=@%").find(c) != std::string_view::npos;
}

}  // namespace

std::optional<double> analysedMean(const TiXmlElement& set, std::vector<std::string>& messages) {
    std::vector<double> samples;
    for (const std::string& text : sampleTexts(set)) {
        const std::optional<double> value = sampleValue(text);
        if (!value) return {};
        samples.push_back(*value);
    }
    if (samples.empty()) return {};
    const auto note = [&messages](const std::string& text) { messages.push_back(text); };
    return loadscope::stat::SummarizeSet(std::move(samples),
                                         childText(set, engine::text::kTestMode), note)
        .mean;
}

std::string shellQuoted(const std::string& word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), isPlainInShell)) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void BatchTable::addPass(const engine::BenchSettings& settings, const engine::ResultSets& sets,
                         const std::string& file) {
    Pass pass{settings.bufferCount, file, {}};
    for (const engine::TestMode mode : savedModes(settings)) {
        pass.cells.push_back(
            {childText(sets[mode], engine::text::kTestMode), analysedMean(sets[mode], messages_)});
    }
    passes_.push_back(std::move(pass));
}

// Every mode of any pass, in the order the files hold them. The passes of one batch measure
// the same modes; a mode missing from a pass leaves its cell empty.
std::vector<std::string> BatchTable::modes() const {
    std::vector<std::string> found;
    for (const Pass& pass : passes_) {
        for (const Cell& cell : pass.cells) {
            if (std::find(found.begin(), found.end(), cell.mode) == found.end()) {
                found.push_back(cell.mode);
            }
        }
    }
    return found;
}

std::string BatchTable::row(const std::string& mode) const {
    std::string line = platform::escapeControls(mode);
    for (const Pass& pass : passes_) {
        const auto cell = std::find_if(pass.cells.begin(), pass.cells.end(),
                                       [&mode](const Cell& c) { return c.mode == mode; });
        line += '\t';
        if (cell != pass.cells.end() && cell->mean) line += format(kMeanFormat, *cell->mean);
    }
    return line;
}

// A file saved twice under one name (two passes in one second) holds only the later pass:
// it is named once.
std::string BatchTable::plotCommand() const {
    std::string command = kPlotProgram;
    std::set<std::string> named;
    for (const Pass& pass : passes_) {
        if (named.insert(pass.file).second) command += " " + shellQuoted(pass.file);
    }
    return command + " " + kPlotOption;
}

void BatchTable::print(std::ostream& out, std::ostream& err) const {
    for (const std::string& message : messages_) err << platform::escapeControls(message) << '\n';
    err << std::flush;
    out << '\n' << kTableTitle << '\n' << kModeColumn;
    for (const Pass& pass : passes_) out << '\t' << pass.sources;
    out << '\n';
    for (const std::string& mode : modes()) out << row(mode) << '\n';
    out << '\n' << plotCommand() << '\n' << std::flush;
}

}  // namespace loadprobe::cli
