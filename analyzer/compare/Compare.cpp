#include "compare/Compare.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "Stat/Summary.h"
#include "core/Analyzer.h"
#include "core/Results.h"
#include "core/XmlResults.h"

namespace loadscope::compare {

namespace {

// The file's bytes; a file that cannot be read is refused with the reader's own reason.
std::string readBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) throw CompareError(kNoSuchFile);
    try {
        return ReadResultsFile(path);
    } catch (const ResultsFileError& unread) {
        throw CompareError(unread.what());
    } catch (const ResultsMemoryError& tooLarge) {
        throw CompareError(tooLarge.what());
    } catch (const std::bad_alloc&) {
        throw CompareError(kOutOfMemory);
    }
}

// The window never looks at the CPU line, so a file it opens is compared even when that line
// is not a plain text: it is left empty then.
std::string cpuLine(const IXMLTestResultsType& root) {
    try {
        return root.CPU();
    } catch (const XmlFormatError&) {
        return {};
    }
}

int32_t wholeNumber(const std::string& text) {
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

CompareRow summarized(const std::string& path, const std::string& cpu, const TResultsSet& set,
                      int number, const stat::MessageSink& message) {
    CompareRow row;
    row.file = path;
    row.cpu = cpu;
    row.device = set.DeviceText;
    row.mode = set.ModeText;
    row.sources = wholeNumber(set.BuffersText);
    row.sampleRate = wholeNumber(set.RateText);
    const stat::SetSummary summary =
        stat::SummarizeSet(set.Samples.Values(), set.ModeText, message);
    row.samplesRead = summary.samplesRead;
    row.samplesRemoved = summary.samplesRemoved;
    row.mean = summary.mean;
    row.standardDeviation = summary.standardDeviation;
    stat::RequireFinite(row.mean, row.standardDeviation,
                        stat::SetName(number, set.ModeText, set.DeviceText));
    return row;
}

struct FileSets {
    std::string cpu;
    std::vector<TResultsSet> sets;
};

// Every set of the file as the window reads them, all before any is analysed; the document
// is gone once this returns.
FileSets readSets(std::string_view bytes) {
    pugi::xml_document document;
    LoadResultsDocument(document, bytes);
    const auto root = GetTestResults(document);
    FileSets file{cpuLine(*root), {}};
    const auto sets = root->ResultsSet();
    file.sets.reserve(static_cast<size_t>(sets->Count()));
    for (int index = 0; index < sets->Count(); ++index) {
        file.sets.push_back(ReadResultsSet(*sets->Items(index)));
    }
    return file;
}

std::vector<CompareRow> analysed(const std::string& path, std::string_view bytes,
                                 const stat::MessageSink& message) {
    const FileSets file = readSets(bytes);
    // The analysis starts at the first set without counting them: a file of none fails.
    if (file.sets.empty()) throw XmlFormatError("no set");
    std::vector<CompareRow> rows;
    rows.reserve(file.sets.size());
    for (size_t index = 0; index < file.sets.size(); ++index) {
        rows.push_back(
            summarized(path, file.cpu, file.sets[index], static_cast<int>(index) + 1, message));
    }
    return rows;
}

// Every set but the baseline itself gets its cost above the first idle set of the file.
void addNetLoad(std::vector<CompareRow>& rows) {
    const auto idle =
        std::find_if(rows.begin(), rows.end(), [](const CompareRow& row) { return row.isIdle(); });
    if (idle == rows.end()) return;
    const double baseline = idle->mean;
    for (CompareRow& row : rows) {
        if (!row.isIdle()) row.net = row.mean - baseline;
    }
}

}  // namespace

std::vector<CompareRow> readCompareRows(const std::string& path, const stat::MessageSink& message) {
    const std::string bytes = readBytes(path);
    std::vector<CompareRow> rows;
    try {
        rows = analysed(path, bytes, message);
    } catch (const ResultsMemoryError& exhausted) {
        throw CompareError(exhausted.what());
    } catch (const std::bad_alloc&) {
        throw CompareError(kOutOfMemory);
    } catch (const stat::NotFiniteError& beyond) {
        throw CompareError(beyond.what());
    } catch (const std::exception&) {
        // Whatever else stops the load, the window shows this one message for it.
        throw CompareError(kFormatError);
    }
    addNetLoad(rows);
    return rows;
}

}  // namespace loadscope::compare
