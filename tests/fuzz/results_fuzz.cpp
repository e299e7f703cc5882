// Arbitrary bytes as a results file, through the whole load: the parser, the typed view, the
// numbers, the rejection of outliers and the grid. Beyond not crashing or hanging, a load must
// keep what it promises: the only messages are the analysis's failed sets and, last and at most
// once, the format error; both collections hold the same sets, "after" a thinned copy of
// "before"; a load that went through filled one grid column per set, and every set's column
// can be selected.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Stat/Stat.h"
#include "core/Analyzer.h"

namespace {

using namespace loadscope;

void require(bool condition) {
    if (!condition) std::abort();
}

class FuzzUi final : public AnalyzerUi {
public:
    std::vector<std::string> messages;
    int gridChanges = 0;

    void enableGrid() override {}
    void clearChart() override {}
    std::optional<std::string> chooseFile() override { return std::nullopt; }
    void setCaption(const std::string&) override {}
    void messageBox(const std::string& text) override { messages.push_back(text); }
    void gridChanged() override { ++gridChanges; }
};

bool isFailedSet(const std::string& text) {
    return text.starts_with(stat::kTestFailed) &&
           text.find(stat::kTestFailedLimit) != std::string::npos;
}

// Every value of `after` in `before`, in the same order.
bool isThinnedCopy(const TResultsSet& before, const TResultsSet& after) {
    if (before.DeviceText != after.DeviceText || before.ModeText != after.ModeText ||
        before.BuffersText != after.BuffersText || before.RateText != after.RateText)
        return false;
    const std::vector<double> all = before.Samples.Values();
    auto position = all.begin();
    for (const double value : after.Samples.Values()) {
        position = std::find(position, all.end(), value);
        if (position == all.end()) return false;
        ++position;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzUi ui;
    Analyzer analyzer(ui);
    analyzer.loadDocument(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");

    const auto formatErrors = std::count(ui.messages.begin(), ui.messages.end(), kFormatError);
    require(formatErrors <= 1);
    const bool failed = formatErrors == 1;
    if (failed) require(ui.messages.back() == kFormatError);
    for (size_t k = 0; k + (failed ? 1 : 0) < ui.messages.size(); ++k)
        require(isFailedSet(ui.messages[k]));

    const auto& before = analyzer.before().Sets;
    const auto& after = analyzer.after().Sets;
    require(before.size() == after.size());
    for (size_t k = 0; k < before.size(); ++k) require(isThinnedCopy(before[k], after[k]));

    require(ui.gridChanges == (failed ? 0 : 1));
    if (!failed) {
        const int sets = static_cast<int>(after.size());
        require(sets >= 1);
        require(analyzer.grid().columnCount() == sets + 1);
        for (int column = 1; column <= sets; ++column) {
            const ChartLines lines = analyzer.selectColumn(column);
            require(lines.after.size() >= 1 && lines.after.size() <= lines.before.size());
        }
        try {
            analyzer.selectColumn(sets + 1);
            require(false);
        } catch (const ListIndexError&) {
        }
    }
    return 0;
}
