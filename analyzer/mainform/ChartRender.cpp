#include <QApplication>

#include "mainform/Chart.h"

namespace loadscope::ui {

QImage renderChart(const std::optional<ChartLines>& lines) {
    ChartView view(ChartView::Animation::Off);
    view.resize(kChartWidth, kChartHeight);
    if (lines) {
        view.showLines(*lines);
    }
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // Shown so that the chart takes the view's size and lays out its axes and legend.
    view.show();
    QApplication::processEvents();
    QApplication::processEvents();
    return view.grab().toImage();
}

}  // namespace loadscope::ui
