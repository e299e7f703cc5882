#pragma once

// The legend of the scaling chart beside the plot: each entry with its parts (mode, device, CPU
// line) on rows of their own, so the legend stays narrow and the plot wide; when so many rows
// would not fit the chart's height, one row per entry, shortened by the legend as it must. It
// lists at most kMostLegendEntries lines, the first ones drawn, and then how many more there are.

#include <QChart>
#include <QString>
#include <cstddef>

namespace loadscope::ui {

// As many as fit beside the plot of a picture, one row each, with the entry that follows them.
inline constexpr std::size_t kMostLegendEntries = 20;

// Whether the line drawn at that place (from 0) has an entry in the legend.
inline bool listedInLegend(std::size_t line) {
    return line < kMostLegendEntries;
}

// The legend's last entry for that many lines, or an empty text when all of them are listed.
QString moreLinesEntry(std::size_t lines);

// Labels the entries of the chart's line series, for a chart of that height in pixels.
void labelScalingLegend(QChart& chart, qreal height);

}  // namespace loadscope::ui
