#pragma once

// The chart of the window, also drawn by loadscope-cli into pictures: the look, the two lines of
// a set, zoom with the left mouse button and scrolling with the right one.

#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QValueAxis>
#include <optional>

#include "core/Analyzer.h"

namespace loadscope::ui {

inline constexpr int kChartWidth = 585;
inline constexpr int kChartHeight = 265;

// Distance between the bottom axis's ticks: 1, 2 or 5 times a power of ten, never below 1 (the
// axis counts samples), with at most about ten ticks over span.
double tickInterval(double span);

class ChartView : public QChartView {
    Q_OBJECT

public:
    // Animation eases zooms in the window; pictures are taken without it so they show the end
    // state at once.
    enum class Animation { On, Off };

    explicit ChartView(Animation animation, QWidget* parent = nullptr);

    // Replaces both lines; x is each sample's position in its own list.
    void showLines(const ChartLines& lines);
    void clearLines();

    QLineSeries& beforeSeries() const { return *before_; }
    QLineSeries& afterSeries() const { return *after_; }
    QValueAxis& leftAxis() const { return *left_; }
    QValueAxis& bottomAxis() const { return *bottom_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitBottomAxis(qsizetype points);

    // Owned by the chart, which the view owns.
    QLineSeries* before_ = nullptr;
    QLineSeries* after_ = nullptr;
    QValueAxis* left_ = nullptr;
    QValueAxis* bottom_ = nullptr;

    QPoint zoomStart_;
    std::optional<QPoint> dragFrom_;  // set while the right button moves the plot
};

// The chart as the window shows it with these lines (none: empty), kChartWidth x kChartHeight.
QImage renderChart(const std::optional<ChartLines>& lines);

}  // namespace loadscope::ui
