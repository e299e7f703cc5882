#pragma once

// The analyzer's work without its window: the two collections, the load of a results file
// (GetDataBtnClick), the analysis (GoBtnClick), the grid's text (DrawButtonClick) and the two
// lines of a selected set (StringGrid1SelectCell). The window and loadscope-cli drive it
// through AnalyzerUi.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Results.h"

namespace loadscope {

inline constexpr const char* kCaption = "Vestrel 3DSound: Data Analyzer";
inline constexpr const char* kCaptionWithFile = "Vestrel 3DSound: Data Analyzer - ";
inline constexpr const char* kFormatError = "Incorrect format of XML-file";
inline constexpr const char* kOpenFirst = "Open XML-file at first";
inline constexpr const char* kListIndexError = "List index out of bounds (%d)";
// Column 0 of the grid's rows 0 to 5.
inline constexpr const char* kRowLabels[] = {"Testing Mode",         "Device Name",
                                             "Number of Buffers",    "Sample Rate",
                                             "Mean of Distribution", "Standard Deviation"};

// The grid's cells as text; rows never shrink. Column 0 and row 0 are the fixed labels.
class GridText {
public:
    GridText();  // 2 columns, 7 rows, the labels of rows 0 to 5
    int columnCount() const;
    int rowCount() const;
    void setColumnCount(int columns);
    void setRowCount(int rows);                          // never below the current count
    const std::string& cell(int column, int row) const;  // empty outside
    void setCell(int column, int row, const std::string& text);

private:
    std::vector<std::vector<std::string>> columns_;
    int rows_ = 7;
};

// Numbers as the grid prints them: fixed point with 4 decimals, "." always.
std::string gridNumber(double value);

// What the analyzer needs from the window (or the terminal).
class AnalyzerUi {
public:
    virtual ~AnalyzerUi() = default;
    virtual void enableGrid() = 0;
    virtual void clearChart() = 0;
    // The open dialog; empty when cancelled.
    virtual std::optional<std::string> chooseFile() = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void messageBox(const std::string& text) = 0;
    // The grid's text changed (after DrawButtonClick).
    virtual void gridChanged() = 0;
};

class IXMLResultsSetType;

// One set as the analyzer reads it from its element: its texts and its samples as loaded.
// Throws XmlFormatError (or std::out_of_range) when the element does not hold a readable set.
TResultsSet ReadResultsSet(const IXMLResultsSetType& element);

struct ChartLines {
    std::vector<double> before;  // x = position in the list
    std::vector<double> after;
};

// Thrown by selectColumn for a column with no set in memory; what() is the list error text.
struct ListIndexError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Analyzer {
public:
    explicit Analyzer(AnalyzerUi& ui) : ui_(ui) {}

    void GetDataBtnClick();
    // The load from the parsing on, for a file already read into memory: empties both
    // collections, then reads, analyses and fills the grid as GetDataBtnClick does after the
    // dialog. A failure is reported as the one message kFormatError, except for memory that
    // runs out ("FILE: " + kOutOfMemory) and a set whose figures are not finite (the
    // NotFiniteError's text).
    void loadDocument(std::string_view bytes, const std::string& fileName);
    // Throws stat::NotFiniteError for a set whose figures after the rejection are not finite.
    void GoBtnClick();
    void DrawButtonClick();
    // The two lines of the set in grid column `column`; throws ListIndexError.
    ChartLines selectColumn(int column) const;

    const TResultsCollection& before() const { return ResultsBefore; }
    const TResultsCollection& after() const { return ResultsAfter; }
    const GridText& grid() const { return grid_; }

private:
    AnalyzerUi& ui_;
    TResultsCollection ResultsBefore;
    TResultsCollection ResultsAfter;
    GridText grid_;
};

}  // namespace loadscope
