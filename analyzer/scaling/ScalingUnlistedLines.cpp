/*
 * Paints the chart's lines that the legend leaves out as one graphics item owned by the chart. The
 * constructor tracks the plot area, and watch and setLines schedule repaints. paint maps each
 * line's points and marks through the first series' axes at paint time, clipped to the plot area,
 * so nothing is drawn until the chart has a series.
 */
#include "scaling/ScalingUnlistedLines.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "scaling/ScalingStyle.h"

namespace loadscope::ui {

namespace {

// Under the listed lines' series and the error bars, over the plot's grid.
constexpr qreal kUnlistedZ = 1;

}  // namespace

ScalingUnlistedLines::ScalingUnlistedLines(QChart& chart) : QGraphicsObject(&chart), chart_(chart) {
    setZValue(kUnlistedZ);
    connect(&chart, &QChart::plotAreaChanged, this, &ScalingUnlistedLines::followPlotArea);
    // Called once here so area_ is set before any plotAreaChanged signal arrives.
    followPlotArea();
}

void ScalingUnlistedLines::watch(const QValueAxis& axis) {
    connect(&axis, &QValueAxis::rangeChanged, this, [this] { update(); });
}

void ScalingUnlistedLines::setLines(std::vector<UnlistedLine> lines) {
    lines_ = std::move(lines);
    update();
}

void ScalingUnlistedLines::followPlotArea() {
    // boundingRect returns area_, so the scene must be told before area_ changes or it keeps stale
    // bounds.
    prepareGeometryChange();
    area_ = chart_.plotArea();
    update();
}

void ScalingUnlistedLines::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // position maps through series().first(), which needs at least one series; this guard keeps it
    // off an empty list.
    if (lines_.empty() || chart_.series().isEmpty()) {
        return;
    }
    painter->save();
    painter->setClipRect(area_);
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const UnlistedLine& line : lines_) {
        paintLine(*painter, line);
    }
    painter->restore();
}

// Every series shares the two axes, so the first one maps for all.
QPointF ScalingUnlistedLines::position(double sources, double load) const {
    return chart_.mapToPosition({sources, load}, chart_.series().first());
}

void ScalingUnlistedLines::paintLine(QPainter& painter, const UnlistedLine& drawn) const {
    const ScalingLine& line = drawn.line;
    QPolygonF points;
    for (const ScalingPoint& point : line.points) {
        points.append(position(point.sources, point.load));
    }
    painter.setPen(QPen(drawn.colour, kLineWidth, line.baseline ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points);
    // A baseline is told apart by its dashed pen and a small filled dot at each averaged point.
    if (line.baseline) {
        painter.setBrush(drawn.colour);
        const qreal radius = kBaselinePointSize / 2;
        for (const QPointF& point : points) {
            painter.drawEllipse(point, radius, radius);
        }
    }
    // Each set's marker is filled in the line's colour with a white one-pixel outline.
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(drawn.colour);
    const qreal radius = kMarkerSize / 2;
    for (const ScalingMark& mark : line.marks) {
        painter.drawEllipse(position(mark.sources, mark.load), radius, radius);
    }
}

}  // namespace loadscope::ui
