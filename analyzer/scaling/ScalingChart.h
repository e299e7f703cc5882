#pragma once

// The load against the number of sources: one line per (CPU, device, mode) with a marker and
// an error bar (one standard deviation) per file, and the idle baseline of each (CPU, device)
// as a dashed line. The first kMostLegendEntries lines are series with legend entries; the
// rest are drawn alike by one item, and the legend says how many they are. Shown by the comparison
// window, drawn into pictures by loadscope-cli.

#include <QChartView>
#include <QImage>
#include <QValueAxis>
#include <cstddef>
#include <span>

#include "compare/CompareRow.h"
#include "scaling/ScalingLines.h"

namespace loadscope::ui {

class ScalingErrorBars;
class ScalingUnlistedLines;

inline constexpr int kScalingChartWidth = 900;
inline constexpr int kScalingChartHeight = 560;

class ScalingChartView : public QChartView {
    Q_OBJECT

public:
    explicit ScalingChartView(QWidget* parent = nullptr);

    // Replaces everything drawn by the chart of these rows.
    void showRows(std::span<const compare::CompareRow> rows, LoadAxis axis);

    QValueAxis& sourcesAxis() const { return *sources_; }
    QValueAxis& loadAxis() const { return *load_; }
    const ScalingErrorBars& errorBars() const { return *bars_; }
    // The lines beyond the legend's list, drawn without series of their own.
    const ScalingUnlistedLines& unlistedLines() const { return *unlisted_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addLine(const ScalingLine& line, const QColor& colour);
    void addMoreLinesEntry(std::size_t lines);

    // Owned by the chart, which the view owns.
    QValueAxis* sources_ = nullptr;
    QValueAxis* load_ = nullptr;
    ScalingErrorBars* bars_ = nullptr;
    ScalingUnlistedLines* unlisted_ = nullptr;
};

// The chart of these rows, kScalingChartWidth x kScalingChartHeight, as the window shows it.
QImage renderScalingChart(std::span<const compare::CompareRow> rows, LoadAxis axis);

}  // namespace loadscope::ui
