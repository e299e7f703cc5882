#pragma once

// The fixed texts of the scaling chart.

namespace loadscope::ui {

inline constexpr const char* kScalingTitle = "CPU load against the number of sources";
inline constexpr const char* kScalingNetTitle = "Net CPU load against the number of sources";
inline constexpr const char* kSourcesAxisTitle = "Sources";
inline constexpr const char* kLoadAxisTitle = "CPU load (%)";
inline constexpr const char* kNetLoadAxisTitle = "Net CPU load (% above idle)";
// The legend's name of a device's idle baseline, in place of a mode.
inline constexpr const char* kIdleLineName = "idle";
// The legend's last entry when it lists only the first lines: kMoreLinesStart N kMoreLinesEnd.
inline constexpr const char* kMoreLinesStart = "\u2026 and ";
inline constexpr const char* kMoreLinesEnd = " more";
// What ends a CPU line after the clock measured at the program's start.
inline constexpr const char* kClockUnit = " Mhz";
// Between the parts of a legend entry: mode, device and, when several are compared, CPU line.
inline constexpr const char* kNameSeparator = " \u2014 ";

}  // namespace loadscope::ui
