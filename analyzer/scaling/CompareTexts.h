#pragma once

// The fixed texts of the comparison window and of loadscope --compare.

namespace loadscope::ui {

inline constexpr const char* kCompareCaption = "Vestrel 3DSound: Data Analyzer - Compare";
inline constexpr const char* kCompareOption = "--compare";

// The table's column headers, in the order of the comparison's columns.
// Two lines where one would make the column wider than its numbers.
inline constexpr const char* kCompareHeaders[] = {
    "File",         "CPU",           "Device",  "Mode",    "Sources",
    "Sample\nrate", "Samples\nread", "Removed", "Mean, %", "Standard\ndeviation",
    "Net, %"};
inline constexpr const char* kFileToolTip = "Untick a row to leave it out of the chart";

inline constexpr const char* kNetLoadBox = "Net load";
inline constexpr const char* kNetLoadToolTip =
    "Draw each mean minus the idle baseline of its own file";
inline constexpr const char* kSaveTableButton = "Save table\u2026";
inline constexpr const char* kSaveChartButton = "Save chart\u2026";
inline constexpr const char* kSaveTableTitle = "Save the ticked rows";
inline constexpr const char* kSaveChartTitle = "Save the chart";
inline constexpr const char* kCsvFilter = "CSV files (*.csv)";
inline constexpr const char* kPngFilter = "PNG pictures (*.png)";
inline constexpr const char* kCsvSuffix = "csv";
inline constexpr const char* kPngSuffix = "png";
// Followed by the file's name, ": " and the reason.
inline constexpr const char* kCannotSave = "Cannot save ";
inline constexpr const char* kCannotEncodePicture = "the picture could not be encoded";

inline constexpr const char* kReadingFiles = "Reading the results files\u2026";
// Heads the list of files that could not be compared and of the analysis's messages.
inline constexpr const char* kProblemsHeading = "Not everything could be compared:";
// Followed by the number of lines left out of the box (they are under "Show Details").
inline constexpr const char* kMoreProblems = "\u2026 and more: ";
inline constexpr const char* kNothingRead = "None of the files could be read.";

inline constexpr const char* kProgramPrefix = "loadscope: ";
inline constexpr const char* kNoCompareFiles =
    "--compare needs at least one results file (see loadscope --help)";

}  // namespace loadscope::ui
