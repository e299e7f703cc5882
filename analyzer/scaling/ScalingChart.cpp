#include "scaling/ScalingChart.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <array>
#include <cmath>
#include <memory>

#include "mainform/UiTexts.h"
#include "scaling/ScalingErrorBars.h"
#include "scaling/ScalingLegend.h"
#include "scaling/ScalingStyle.h"
#include "scaling/ScalingTexts.h"
#include "scaling/ScalingUnlistedLines.h"

namespace loadscope::ui {

namespace {

QFont textFont(int pixels, bool bold = false) {
    QFont font(kWindowFont);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

std::unique_ptr<QValueAxis> makeAxis(const char* title) {
    auto axis = std::make_unique<QValueAxis>();
    axis->setTitleText(title);
    axis->setTitleFont(textFont(13));
    axis->setLabelsFont(textFont(12));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setMinorTickCount(0);
    return axis;
}

void styleChart(QChart& chart) {
    QFont title(kTitleFont);
    title.setPixelSize(16);
    title.setBold(true);
    chart.setTitleFont(title);
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setBackgroundRoundness(0);
    // On the right the entries stack beside the plot and never cover it.
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.legend()->setFont(textFont(12));
    chart.legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart.layout()->setContentsMargins(0, 0, 0, 0);
}

// Enough decimals to tell the ticks of step apart.
QString labelFormat(double step) {
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return QString("%.%1f").arg(decimals);
}

void applyScale(QValueAxis& axis, const AxisScale& scale) {
    axis.setTickInterval(scale.step);
    axis.setRange(scale.min, scale.max);
    axis.setLabelFormat(labelFormat(scale.step));
}

QList<QPointF> linePoints(const ScalingLine& line) {
    QList<QPointF> points;
    for (const ScalingPoint& point : line.points) {
        points.append({point.sources, point.load});
    }
    return points;
}

std::unique_ptr<QLineSeries> makeLineSeries(const ScalingLine& line, const QColor& colour) {
    auto series = std::make_unique<QLineSeries>();
    series->setName(QString::fromStdString(line.name));
    series->setPen(QPen(colour, kLineWidth, line.baseline ? Qt::DashLine : Qt::SolidLine));
    if (line.baseline) {
        // A baseline of one file is a single point; the points keep it visible.
        series->setPointsVisible(true);
        series->setMarkerSize(kBaselinePointSize);
    }
    series->replace(linePoints(line));
    return series;
}

std::unique_ptr<QScatterSeries> makeMarkers(const ScalingLine& line, const QColor& colour) {
    auto markers = std::make_unique<QScatterSeries>();
    // Nameless, as its legend entry is hidden: a hidden entry still takes the width of its text in
    // the legend.
    markers->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    markers->setMarkerSize(kMarkerSize);
    markers->setColor(colour);
    markers->setBorderColor(Qt::white);
    for (const ScalingMark& mark : line.marks) {
        markers->append(mark.sources, mark.load);
    }
    return markers;
}

std::vector<ErrorBar> errorBarsOf(std::span<const ScalingLine> lines) {
    std::vector<ErrorBar> bars;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const ScalingMark& mark : lines[k].marks) {
            if (mark.deviation > 0) {
                bars.push_back({mark.sources, mark.load - mark.deviation,
                                mark.load + mark.deviation, kPalette[k % kPalette.size()]});
            }
        }
    }
    return bars;
}

}  // namespace

// The view gets its chart at construction: a chart set later would replace a default one that is
// only deleted by a later turn of the event loop.
ScalingChartView::ScalingChartView(QWidget* parent)
    : QChartView(std::make_unique<QChart>().release(), parent) {
    QChart& chart = *this->chart();
    styleChart(chart);
    auto sources = makeAxis(kSourcesAxisTitle);
    auto load = makeAxis(kLoadAxisTitle);
    sources_ = sources.get();
    load_ = load.get();
    chart.addAxis(sources.release(), Qt::AlignBottom);
    chart.addAxis(load.release(), Qt::AlignLeft);
    auto bars = std::make_unique<ScalingErrorBars>(chart);
    bars->watch(*sources_);
    bars->watch(*load_);
    bars_ = bars.release();  // a child of the chart
    auto unlisted = std::make_unique<ScalingUnlistedLines>(chart);
    unlisted->watch(*sources_);
    unlisted->watch(*load_);
    unlisted_ = unlisted.release();  // a child of the chart
    setRenderHint(QPainter::Antialiasing, true);
    setRubberBand(QChartView::RectangleRubberBand);
    showRows({}, LoadAxis::Total);
}

void ScalingChartView::showRows(std::span<const compare::CompareRow> rows, LoadAxis axis) {
    QChart& chart = *this->chart();
    chart.zoomReset();
    chart.removeAllSeries();
    const bool net = axis == LoadAxis::Net;
    chart.setTitle(net ? kScalingNetTitle : kScalingTitle);
    load_->setTitleText(net ? kNetLoadAxisTitle : kLoadAxisTitle);
    const std::vector<ScalingLine> lines = scalingLines(rows, axis);
    std::vector<UnlistedLine> unlisted;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const QColor& colour = kPalette[k % kPalette.size()];
        if (listedInLegend(k)) {
            addLine(lines[k], colour);
        } else {
            unlisted.push_back({lines[k], colour});
        }
    }
    addMoreLinesEntry(lines.size());
    unlisted_->setLines(std::move(unlisted));
    applyScale(*sources_, sourcesScale(lines));
    applyScale(*load_, loadScale(lines, axis));
    bars_->setBars(errorBarsOf(lines));
    labelScalingLegend(chart, height());
}

void ScalingChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    labelScalingLegend(*chart(), height());
}

void ScalingChartView::addLine(const ScalingLine& line, const QColor& colour) {
    QChart& chart = *this->chart();
    QLineSeries* series = makeLineSeries(line, colour).release();
    chart.addSeries(series);  // the chart owns what is added to it
    series->attachAxis(sources_);
    series->attachAxis(load_);
    if (line.marks.empty()) {
        return;
    }
    QScatterSeries* markers = makeMarkers(line, colour).release();
    chart.addSeries(markers);
    markers->attachAxis(sources_);
    markers->attachAxis(load_);
    // The line's own entry stands for its markers.
    for (QLegendMarker* entry : chart.legend()->markers(markers)) {
        entry->setVisible(false);
    }
}

// An entry of its own with no line to draw: its marker has no pen, so only its text shows.
void ScalingChartView::addMoreLinesEntry(std::size_t lines) {
    const QString text = moreLinesEntry(lines);
    if (text.isEmpty()) {
        return;
    }
    auto entry = std::make_unique<QLineSeries>();
    entry->setName(text);
    entry->setPen(Qt::NoPen);
    QLineSeries* series = entry.release();
    chart()->addSeries(series);  // the chart owns what is added to it
    series->attachAxis(sources_);
    series->attachAxis(load_);
}

QImage renderScalingChart(std::span<const compare::CompareRow> rows, LoadAxis axis) {
    ScalingChartView view;
    view.resize(kScalingChartWidth, kScalingChartHeight);
    view.showRows(rows, axis);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // Shown so that the chart takes the view's size and lays out its axes and legend.
    view.show();
    QApplication::processEvents();
    QApplication::processEvents();
    return view.grab().toImage();
}

}  // namespace loadscope::ui
