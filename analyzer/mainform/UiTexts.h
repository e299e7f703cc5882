#pragma once

// The fixed texts of the window and the chart; the analyzer's own texts are in Analyzer.h.

namespace loadscope::ui {

inline constexpr const char* kOpenButton = "Open XML-file";
inline constexpr const char* kExitButton = "Exit";
inline constexpr const char* kOpenDialogTitle = "Open VLAA Results File";
inline constexpr const char* kXmlFilter = "XML files (*.xml)";
inline constexpr const char* kAllFilesFilter = "all files (*)";
inline constexpr const char* kDefaultSuffix = "XML";
inline constexpr const char* kChartTitle = "  CPU Utilization, %";
inline constexpr const char* kLeftAxisTitle = "%";
inline constexpr const char* kBeforeSeries = "Before statistical analysis";
inline constexpr const char* kAfterSeries = "After statistical analysis";
inline constexpr const char* kChartToolTip =
    "Hold left mouse button to zoom in/out, hold right mouse button to move";
inline constexpr const char* kGridToolTip = "Choose a column to draw diagrams";
// Ends a cell's text that was too long to show whole.
inline constexpr const char* kCutTextMark = "\u2026";

// The closest packaged faces: Liberation Sans for the window's sans serif, DejaVu Sans (a
// Verdana-like face) for the chart's title.
inline constexpr const char* kWindowFont = "Liberation Sans";
inline constexpr const char* kTitleFont = "DejaVu Sans";

}  // namespace loadscope::ui
