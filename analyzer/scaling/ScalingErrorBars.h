#pragma once

// Error bars over a chart: Qt Charts has none. Each bar is a vertical line of one standard
// deviation above and below a set's marker, with small caps, drawn in the chart's own
// coordinates at paint time so that zoom and resize keep them on their markers.

#include <QChart>
#include <QColor>
#include <QGraphicsObject>
#include <QValueAxis>
#include <vector>

namespace loadscope::ui {

struct ErrorBar {
    double sources = 0;
    double low = 0;   // load less one standard deviation
    double high = 0;  // load plus one standard deviation
    QColor colour;
};

class ScalingErrorBars : public QGraphicsObject {
    Q_OBJECT

public:
    // A child of chart, which deletes it; it follows the chart's plot area and axes.
    explicit ScalingErrorBars(QChart& chart);

    // Redraws the bars whenever axis's range changes: a zoom or a scroll.
    void watch(const QValueAxis& axis);

    void setBars(std::vector<ErrorBar> bars);
    const std::vector<ErrorBar>& bars() const { return bars_; }

    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void followPlotArea();
    void paintBar(QPainter& painter, const ErrorBar& bar) const;

    QChart& chart_;
    std::vector<ErrorBar> bars_;
    QRectF area_;
};

}  // namespace loadscope::ui
