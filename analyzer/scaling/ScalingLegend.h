#pragma once

// The legend of the scaling chart beside the plot: each entry with its parts (mode, device, CPU
// line) on rows of their own, so the legend stays narrow and the plot wide; when so many rows
// would not fit the chart's height, one row per entry, shortened by the legend as it must.

#include <QChart>

namespace loadscope::ui {

// Labels the entries of the chart's line series, for a chart of that height in pixels.
void labelScalingLegend(QChart& chart, qreal height);

}  // namespace loadscope::ui
