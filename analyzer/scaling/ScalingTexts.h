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
// Between the parts of a legend entry: mode, device and, when several are compared, CPU line.
inline constexpr const char* kNameSeparator = " \u2014 ";

}  // namespace loadscope::ui
