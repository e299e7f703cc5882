#pragma once

// The lines of the scaling chart beyond those its legend lists, drawn as one item over the
// plot instead of as two series each: a chart spends time in proportion to the number of its
// series whenever one is added or removed, so thousands of series took minutes to show and to
// close. Each line is drawn as its series would be, in the chart's own coordinates at paint
// time, so that zoom and resize keep it in place.

#include <QChart>
#include <QColor>
#include <QGraphicsObject>
#include <QValueAxis>
#include <vector>

#include "scaling/ScalingLines.h"

namespace loadscope::ui {

struct UnlistedLine {
    ScalingLine line;
    QColor colour;
};

class ScalingUnlistedLines : public QGraphicsObject {
    Q_OBJECT

public:
    // A child of chart, which deletes it; it follows the chart's plot area and axes.
    explicit ScalingUnlistedLines(QChart& chart);

    // Redraws the lines whenever axis's range changes: a zoom or a scroll.
    void watch(const QValueAxis& axis);

    void setLines(std::vector<UnlistedLine> lines);
    const std::vector<UnlistedLine>& lines() const { return lines_; }

    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void followPlotArea();
    void paintLine(QPainter& painter, const UnlistedLine& line) const;
    QPointF position(double sources, double load) const;

    QChart& chart_;
    std::vector<UnlistedLine> lines_;
    QRectF area_;
};

}  // namespace loadscope::ui
