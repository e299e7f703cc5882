#include "scaling/ScalingErrorBars.h"

#include <QPainter>
#include <QPen>

namespace loadscope::ui {

namespace {

// Over the lines and markers, so that no bar hides under another line; painting is clipped to
// the plot, so bars never cover the axes or the legend.
constexpr qreal kBarsZ = 100;
constexpr qreal kCapHalfWidth = 4;
constexpr qreal kBarWidth = 1.5;

}  // namespace

ScalingErrorBars::ScalingErrorBars(QChart& chart) : QGraphicsObject(&chart), chart_(chart) {
    setZValue(kBarsZ);
    connect(&chart, &QChart::plotAreaChanged, this, &ScalingErrorBars::followPlotArea);
    followPlotArea();
}

void ScalingErrorBars::watch(const QValueAxis& axis) {
    connect(&axis, &QValueAxis::rangeChanged, this, [this] { update(); });
}

void ScalingErrorBars::setBars(std::vector<ErrorBar> bars) {
    bars_ = std::move(bars);
    update();
}

void ScalingErrorBars::followPlotArea() {
    prepareGeometryChange();
    area_ = chart_.plotArea();
    update();
}

void ScalingErrorBars::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (chart_.series().isEmpty()) {
        return;
    }
    painter->save();
    painter->setClipRect(area_);
    for (const ErrorBar& bar : bars_) {
        paintBar(*painter, bar);
    }
    painter->restore();
}

void ScalingErrorBars::paintBar(QPainter& painter, const ErrorBar& bar) const {
    // Every series shares the two axes, so the first one maps for all.
    QAbstractSeries* series = chart_.series().first();
    const QPointF top = chart_.mapToPosition({bar.sources, bar.high}, series);
    const QPointF bottom = chart_.mapToPosition({bar.sources, bar.low}, series);
    painter.setPen(QPen(bar.colour, kBarWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(top, bottom);
    const QPointF cap(kCapHalfWidth, 0);
    painter.drawLine(top - cap, top + cap);
    painter.drawLine(bottom - cap, bottom + cap);
}

}  // namespace loadscope::ui
