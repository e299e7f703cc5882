#include "core/Analyzer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <new>
#include <system_error>

#include "Stat/Stat.h"
#include "core/XmlResults.h"

namespace loadscope {

namespace {

constexpr int kLabelColumn = 0;
constexpr int kFirstSampleRow = 6;  // rows 0 to 5: texts, mean, standard deviation
constexpr int kStartColumns = 2;
constexpr int kStartRows = 7;

const std::string kNoText;

std::string listIndexText(int index) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), kListIndexError, index);
    return text.data();
}

const TResultsSet& setAt(const TResultsCollection& collection, int index) {
    if (index < 0 || index >= static_cast<int>(collection.Sets.size())) {
        throw ListIndexError(listIndexText(index));
    }
    return collection.Sets[static_cast<size_t>(index)];
}

std::string toText(double value, std::chars_format format, int precision) {
    std::array<char, 400> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision).ptr;
    return std::string(text.data(), end);
}

// The exponent of a number in scientific form ("d.ddde+XX").
int exponentOf(const std::string& scientific) {
    const size_t mark = scientific.find('e');
    const size_t digits = scientific[mark + 1] == '+' ? mark + 2 : mark + 1;
    int exponent = 0;
    std::from_chars(scientific.data() + digits, scientific.data() + scientific.size(), exponent);
    return exponent;
}

// The exponent of the leading decimal digit of a finite, non-zero value: 17 significant
// digits tell every double apart, so no value below a power of ten rounds up to it.
int decimalExponent(double magnitude) {
    return exponentOf(toText(magnitude, std::chars_format::scientific, 16));
}

}  // namespace

// The caller copies the set for the second collection.
TResultsSet ReadResultsSet(const IXMLResultsSetType& element) {
    TResultsSet set;
    set.DeviceText = element.DeviceName();
    set.ModeText = element.TestMode();
    set.BuffersText = std::to_string(element.NBuffers());
    set.RateText = std::to_string(element.SampleRate());
    const auto results = element.Result();
    for (int k = 0; k < results->Count(); ++k) {
        set.Samples.Add(parseNumber(results->Items(k)->Data()));
    }
    return set;
}

GridText::GridText()
    : columns_(kStartColumns, std::vector<std::string>(kStartRows)), rows_(kStartRows) {
    for (int row = 0; row < static_cast<int>(std::size(kRowLabels)); ++row) {
        setCell(kLabelColumn, row, kRowLabels[row]);
    }
}

int GridText::columnCount() const {
    return static_cast<int>(columns_.size());
}

int GridText::rowCount() const {
    return rows_;
}

void GridText::setColumnCount(int columns) {
    columns_.resize(static_cast<size_t>(std::max(columns, 0)),
                    std::vector<std::string>(static_cast<size_t>(rows_)));
}

void GridText::setRowCount(int rows) {
    if (rows <= rows_) return;
    rows_ = rows;
    for (auto& column : columns_) column.resize(static_cast<size_t>(rows_));
}

const std::string& GridText::cell(int column, int row) const {
    if (column < 0 || column >= columnCount() || row < 0 || row >= rows_) return kNoText;
    return columns_[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

void GridText::setCell(int column, int row, const std::string& text) {
    if (column < 0 || column >= columnCount() || row < 0 || row >= rows_) return;
    columns_[static_cast<size_t>(column)][static_cast<size_t>(row)] = text;
}

// Rounded once, at the coarser of two places: the sixth significant digit or the fourth
// decimal. From 100 up that is the sixth digit, below it the fourth decimal. A value that
// keeps more than six digits before the point after the rounding is printed as six
// significant digits with an exponent: 1234567 is 1.23457E+06.
std::string gridNumber(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    const std::string sign = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || decimalExponent(magnitude) < 2) {
        const std::string text = toText(magnitude, std::chars_format::fixed, 4);
        return text == "0.0000" ? text : sign + text;  // a value rounded to zero has no sign
    }
    // d.ddddde+XX: six significant digits, then the exponent.
    std::string scientific = toText(magnitude, std::chars_format::scientific, 5);
    const int exponent = exponentOf(scientific);
    if (exponent >= 6) {
        scientific[scientific.find('e')] = 'E';
        return sign + scientific;
    }
    const std::string digits = scientific.substr(0, 1) + scientific.substr(2, 5);
    const size_t whole = static_cast<size_t>(exponent) + 1;
    std::string fraction = digits.substr(whole);
    fraction.resize(4, '0');
    return sign + digits.substr(0, whole) + "." + fraction;
}

void Analyzer::GetDataBtnClick() {
    ui_.enableGrid();
    ui_.clearChart();
    ResultsBefore.Sets.clear();
    ResultsAfter.Sets.clear();
    const std::optional<std::string> chosen = ui_.chooseFile();
    if (!chosen) return;
    const std::filesystem::path path(*chosen);
    // A name that cannot even be looked at (too long, behind a folder without permission) is
    // reported below with the system's reason; only one that is not there is passed over.
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return;
    const std::string fileName = path.filename().string();
    std::string bytes;
    try {
        bytes = ReadResultsFile(path.string());
    } catch (const ResultsAccessError& refused) {
        ui_.messageBox(fileName + ": " + refused.what());
        return;
    } catch (const ResultsMemoryError& tooLarge) {
        ui_.messageBox(fileName + ": " + tooLarge.what());
        return;
    } catch (const std::bad_alloc&) {
        ui_.messageBox(fileName + ": " + kOutOfMemory);
        return;
    } catch (const std::exception&) {
        ui_.messageBox(kFormatError);
        return;
    }
    loadDocument(bytes, fileName);
}

void Analyzer::loadDocument(std::string_view bytes, const std::string& fileName) {
    ResultsBefore.Sets.clear();
    ResultsAfter.Sets.clear();
    try {
        pugi::xml_document document;
        LoadResultsDocument(document, bytes);
        const auto root = GetTestResults(document);
        ui_.setCaption(kCaptionWithFile + fileName);
        const auto sets = root->ResultsSet();
        // Room for every set first: a set joins only whole, and both collections or neither.
        ResultsBefore.Sets.reserve(static_cast<size_t>(sets->Count()));
        ResultsAfter.Sets.reserve(static_cast<size_t>(sets->Count()));
        for (int index = 0; index < sets->Count(); ++index) {
            TResultsSet before = ReadResultsSet(*sets->Items(index));
            TResultsSet after = before;
            ResultsBefore.Sets.push_back(std::move(before));
            ResultsAfter.Sets.push_back(std::move(after));
        }
        GoBtnClick();
    } catch (const ResultsMemoryError& exhausted) {
        ui_.messageBox(fileName + ": " + exhausted.what());
    } catch (const std::bad_alloc&) {
        ui_.messageBox(fileName + ": " + kOutOfMemory);
    } catch (const stat::NotFiniteError& beyond) {
        ui_.messageBox(beyond.what());
    } catch (const std::exception&) {
        ui_.messageBox(kFormatError);
    }
}

void Analyzer::GoBtnClick() {
    // The first set is taken without looking at the count: a file without sets fails here.
    setAt(ResultsAfter, 0);
    const stat::MessageSink message = [this](const std::string& text) { ui_.messageBox(text); };
    for (TResultsSet& set : ResultsAfter.Sets) {
        std::vector<double> samples = set.Samples.Values();
        stat::RejectOutliers(samples, set.ModeText, message);
        set.Samples.Assign(samples);
    }
    // The grid shows no figure that is not a number: a set without finite figures stops the
    // load, named in its message.
    for (size_t index = 0; index < ResultsAfter.Sets.size(); ++index) {
        const TResultsSet& set = ResultsAfter.Sets[index];
        stat::RequireFinite(
            set.Mean(), set.StandardDeviation(),
            stat::SetName(static_cast<int>(index) + 1, set.ModeText, set.DeviceText));
    }
    DrawButtonClick();
}

void Analyzer::DrawButtonClick() {
    for (int index = 0; index < static_cast<int>(ResultsBefore.Sets.size()); ++index) {
        try {
            grid_.setColumnCount(index + 2);
            setAt(ResultsBefore, index);  // the set must be in both collections
            const TResultsSet& set = setAt(ResultsAfter, index);
            const int column = index + 1;
            const int samples = set.SampleCount();
            grid_.setCell(column, 0, set.ModeText);
            grid_.setCell(column, 1, set.DeviceText);
            grid_.setCell(column, 2, set.BuffersText);
            grid_.setCell(column, 3, set.RateText);
            grid_.setCell(column, 4, gridNumber(set.Mean()));
            grid_.setCell(column, 5, gridNumber(set.StandardDeviation()));
            grid_.setRowCount(samples + kFirstSampleRow);
            for (int k = 0; k < samples; ++k) {
                grid_.setCell(kLabelColumn, kFirstSampleRow + k, std::to_string(k + 1));
                grid_.setCell(column, kFirstSampleRow + k, gridNumber(set.Samples.Items(k).Value));
            }
            // The rows never shrink; below this set's samples no value of an earlier file stays.
            for (int row = kFirstSampleRow + samples; row < grid_.rowCount(); ++row) {
                grid_.setCell(column, row, "");
            }
        } catch (const std::exception&) {
            ui_.messageBox(kOpenFirst);
            break;
        }
    }
    ui_.gridChanged();
}

ChartLines Analyzer::selectColumn(int column) const {
    const int index = column - 1;
    const TResultsSet& before = setAt(ResultsBefore, index);
    const TResultsSet& after = setAt(ResultsAfter, index);
    return ChartLines{before.Samples.Values(), after.Samples.Values()};
}

}  // namespace loadscope
