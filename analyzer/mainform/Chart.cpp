#include "mainform/Chart.h"

#include <QFrame>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <memory>

#include "mainform/UiTexts.h"

namespace loadscope::ui {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kGradientTop(158, 158, 158);
const QColor kLegendGround(173, 173, 173);
const QColor kLime(0, 255, 0);

QFont titleFont() {
    QFont font(kTitleFont);
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

QFont labelFont() {
    QFont font(kWindowFont);
    font.setPixelSize(11);
    return font;
}

QBrush backgroundGradient() {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, kGradientTop);
    gradient.setColorAt(1, kSilver);
    return gradient;
}

std::unique_ptr<QLineSeries> makeSeries(const char* title, const QColor& colour) {
    auto series = std::make_unique<QLineSeries>();
    series->setName(title);
    series->setPen(QPen(colour, 1));
    series->setPointsVisible(false);
    return series;
}

std::unique_ptr<QValueAxis> makeAxis() {
    auto axis = std::make_unique<QValueAxis>();
    axis->setLabelsFont(labelFont());
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(Qt::black, 1));
    const QPen grid(QColor(128, 128, 128), 1, Qt::DotLine);
    axis->setGridLinePen(grid);
    axis->setMinorGridLinePen(grid);
    axis->setLabelFormat("%.0f");
    axis->setMinorTickCount(0);
    return axis;
}

void styleLegend(QLegend& legend) {
    legend.setAlignment(Qt::AlignBottom);
    legend.setBackgroundVisible(true);
    legend.setBrush(kLegendGround);
    legend.setPen(QPen(Qt::black, 1));
    legend.setLabelColor(Qt::black);
    legend.setFont(labelFont());
    legend.setContentsMargins(0, 0, 0, 0);
    legend.layout()->setContentsMargins(2, 2, 2, 2);
}

void styleChart(QChart& chart, ChartView::Animation animation) {
    chart.setTitle(kChartTitle);
    chart.setTitleFont(titleFont());
    chart.setTitleBrush(Qt::black);
    chart.setBackgroundBrush(backgroundGradient());
    chart.setBackgroundRoundness(0);
    chart.setBackgroundPen(Qt::NoPen);
    chart.setPlotAreaBackgroundVisible(false);
    // The ground fills the whole view, as the frame's bevel sits right around it.
    chart.layout()->setContentsMargins(0, 0, 0, 0);
    chart.setAnimationOptions(animation == ChartView::Animation::On ? QChart::AllAnimations
                                                                    : QChart::NoAnimation);
    styleLegend(*chart.legend());
}

std::unique_ptr<QValueAxis> makeLeftAxis() {
    auto left = makeAxis();
    left->setRange(0, 100);
    // Labels every 20, grid lines every 10: Qt Charts elides the labels of a vertical axis
    // once they are closer than about twice their height, and the plot is short.
    left->setTickCount(6);
    left->setMinorTickCount(1);
    left->setTitleText(kLeftAxisTitle);
    left->setTitleFont(labelFont());
    left->setTitleBrush(Qt::black);
    return left;
}

void fillSeries(QLineSeries& series, const std::vector<double>& values) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k) {
        points.append(QPointF(static_cast<double>(k), values[k]));
    }
    series.replace(points);
}

}  // namespace

double tickInterval(double span) {
    constexpr double kMaxTicks = 10;
    const double raw = std::max(span / kMaxTicks, 1.0);
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * decade >= raw) {
            return factor * decade;
        }
    }
    return 10 * decade;
}

// The view gets its chart at construction: a chart set later would replace a default one that is
// only deleted by a later turn of the event loop.
ChartView::ChartView(Animation animation, QWidget* parent)
    : QChartView(std::make_unique<QChart>().release(), parent) {
    QChart* chart = this->chart();
    styleChart(*chart, animation);
    auto before = makeSeries(kBeforeSeries, Qt::white);
    auto after = makeSeries(kAfterSeries, kLime);
    auto left = makeLeftAxis();
    auto bottom = makeAxis();
    bottom->setTickType(QValueAxis::TicksDynamic);
    bottom->setTickAnchor(0);

    // The chart takes ownership of what is added to it.
    before_ = before.get();
    after_ = after.get();
    left_ = left.get();
    bottom_ = bottom.get();
    chart->addSeries(before.release());
    chart->addSeries(after.release());
    chart->addAxis(left.release(), Qt::AlignLeft);
    chart->addAxis(bottom.release(), Qt::AlignBottom);
    for (QLineSeries* series : {before_, after_}) {
        series->attachAxis(left_);
        series->attachAxis(bottom_);
    }
    fitBottomAxis(0);

    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::RectangleRubberBand);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setToolTip(kChartToolTip);
}

void ChartView::showLines(const ChartLines& lines) {
    chart()->zoomReset();
    fillSeries(*before_, lines.before);
    fillSeries(*after_, lines.after);
    left_->setRange(0, 100);
    fitBottomAxis(static_cast<qsizetype>(std::max(lines.before.size(), lines.after.size())));
}

void ChartView::clearLines() {
    chart()->zoomReset();
    before_->clear();
    after_->clear();
    left_->setRange(0, 100);
    fitBottomAxis(0);
}

void ChartView::fitBottomAxis(qsizetype points) {
    // An empty or one-point line still gets a range of width one, so the axis can be drawn.
    const double last = std::max<double>(1.0, static_cast<double>(points) - 1.0);
    // The interval first: the range change starts the axis animation, whose tick positions are
    // computed once, with the interval of that moment, while every frame labels the ticks with
    // the interval of the moment. Set the other way round, a longer set ran the animation with
    // the old, finer ticks and more positions than labels, and Qt Charts read past the labels.
    bottom_->setTickInterval(tickInterval(last));
    bottom_->setRange(0, last);
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        dragFrom_ = event->position().toPoint();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        zoomStart_ = event->position().toPoint();
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_ && (event->buttons() & Qt::RightButton)) {
        const QPoint at = event->position().toPoint();
        const QPoint delta = at - *dragFrom_;
        // The plot follows the mouse: dragging right shows earlier samples, dragging down
        // higher values.
        chart()->scroll(-delta.x(), delta.y());
        dragFrom_ = at;
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Handled here so the rubber band's zoom-out on a right click does not undo a scroll.
        dragFrom_.reset();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QPoint end = event->position().toPoint();
        // A rectangle drawn up and to the left asks for the whole picture again.
        if (end.x() < zoomStart_.x() && end.y() < zoomStart_.y()) {
            chart()->zoomReset();
        }
    }
}

}  // namespace loadscope::ui
