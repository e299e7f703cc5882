// The scaling chart: its lines, markers and baselines from the rows of several files, the Net
// view, the axes' ranges and the error bars as they come out in the picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <algorithm>
#include <optional>
#include <vector>

#include "scaling/ScalingChart.h"
#include "scaling/ScalingErrorBars.h"
#include "scaling/ScalingUnlistedLines.h"

namespace loadscope::testing {
namespace {

using compare::CompareRow;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kIdle = "Empty CPU test";
constexpr const char* k2D = "DirectSound 2D";
constexpr const char* k3D = "DirectSound 3D software";
constexpr const char* kCpu = "Intel Pentium 3 2599.53 Mhz";

CompareRow row(const std::string& file, const std::string& device, const std::string& mode,
               int sources, double mean, double deviation = 0.5,
               std::optional<double> net = std::nullopt, const std::string& cpu = kCpu) {
    CompareRow result;
    result.file = file;
    result.cpu = cpu;
    result.device = device;
    result.mode = mode;
    result.sources = mode == kIdle ? 0 : sources;
    result.sampleRate = mode == kIdle ? 0 : 44100;
    result.samplesRead = 240;
    result.mean = mean;
    result.standardDeviation = deviation;
    result.net = net;
    return result;
}

// A batch on each of two devices, passes in the order 32, 8, 24, 16: per file the idle set and
// the two modes. The loads grow with the sources: 2D at a tenth of them, 3D at a quarter, on
// device B half as much again; the idle load is 1 on A and 2 on B.
std::vector<CompareRow> twoDeviceBatches() {
    std::vector<CompareRow> rows;
    for (const auto& [device, factor, idle] : {std::tuple{"A", 1.0, 1.0}, {"B", 1.5, 2.0}}) {
        for (const int sources : {32, 8, 24, 16}) {
            const std::string file = std::string(device) + std::to_string(sources) + ".xml";
            rows.push_back(row(file, device, kIdle, 0, idle));
            rows.push_back(row(file, device, k2D, sources, sources * 0.1 * factor));
            rows.push_back(row(file, device, k3D, sources, sources * 0.25 * factor));
        }
    }
    return rows;
}

std::vector<QLineSeries*> lineSeries(const QChart& chart) {
    std::vector<QLineSeries*> lines;
    for (QAbstractSeries* series : chart.series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<QScatterSeries*> markerSeries(const QChart& chart) {
    std::vector<QScatterSeries*> markers;
    for (QAbstractSeries* series : chart.series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(series)) {
            markers.push_back(scatter);
        }
    }
    return markers;
}

std::vector<std::string> names(const std::vector<QLineSeries*>& lines) {
    std::vector<std::string> result;
    for (const QLineSeries* line : lines) {
        result.push_back(line->name().toStdString());
    }
    return result;
}

// The legend's visible entries as they read: a line break in a label reads as a space.
std::vector<std::string> legendEntries(QChart& chart) {
    std::vector<std::string> entries;
    for (QLegendMarker* marker : chart.legend()->markers()) {
        if (marker->isVisible()) {
            entries.push_back(QString(marker->label()).replace("<br>", " ").toStdString());
        }
    }
    return entries;
}

bool legendBreaksLines(QChart& chart) {
    const QList<QLegendMarker*> markers = chart.legend()->markers();
    return std::ranges::all_of(markers, [](const QLegendMarker* marker) {
        return !marker->isVisible() || marker->label().contains("<br>");
    });
}

std::vector<QPointF> points(const QXYSeries& series) {
    const QList<QPointF> all = series.points();
    return {all.begin(), all.end()};
}

std::vector<QPointF> sourcesTimes(double factor) {
    return {{8, 8 * factor}, {16, 16 * factor}, {24, 24 * factor}, {32, 32 * factor}};
}

TEST(ScalingChart, OneLinePerDeviceAndModeThenOneBaselinePerDevice) {
    ui::ScalingChartView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();  // the legend's entries are visible only in a shown and laid out chart
    const std::vector<CompareRow> rows = twoDeviceBatches();
    view.showRows(rows, ui::LoadAxis::Total);
    QApplication::processEvents();
    QChart& chart = *view.chart();

    const std::vector<QLineSeries*> lines = lineSeries(chart);
    ASSERT_THAT(names(lines), ElementsAre("DirectSound 2D — A", "DirectSound 3D software — A",
                                          "DirectSound 2D — B", "DirectSound 3D software — B",
                                          "idle — A", "idle — B"));
    EXPECT_THAT(legendEntries(chart), ElementsAreArray(names(lines)));
    EXPECT_EQ(chart.title(), "CPU load against the number of sources");
    EXPECT_EQ(view.sourcesAxis().titleText(), "Sources");
    EXPECT_EQ(view.loadAxis().titleText(), "CPU load (%)");

    // Points in the order of the sources, whatever the order of the files.
    const double factors[] = {0.1, 0.25, 0.15, 0.375};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lines[k]->pen().style(), Qt::SolidLine);
        EXPECT_THAT(points(*lines[k]), ElementsAreArray(sourcesTimes(factors[k])));
    }
    // The idle sets sit at their files' numbers of sources.
    EXPECT_EQ(lines[4]->pen().style(), Qt::DashLine);
    EXPECT_THAT(points(*lines[4]),
                ElementsAre(QPointF(8, 1), QPointF(16, 1), QPointF(24, 1), QPointF(32, 1)));
    EXPECT_THAT(points(*lines[5]),
                ElementsAre(QPointF(8, 2), QPointF(16, 2), QPointF(24, 2), QPointF(32, 2)));

    // Every measured set has its own marker, in its line's colour; baselines have none.
    const std::vector<QScatterSeries*> markers = markerSeries(chart);
    ASSERT_EQ(markers.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(markers[k]->count(), 4);
        EXPECT_EQ(markers[k]->color(), lines[k]->pen().color());
    }
    // Colours differ from line to line.
    for (std::size_t a = 0; a < lines.size(); ++a) {
        for (std::size_t b = a + 1; b < lines.size(); ++b) {
            EXPECT_NE(lines[a]->pen().color(), lines[b]->pen().color()) << a << " " << b;
        }
    }
    EXPECT_EQ(view.sourcesAxis().min(), 0);
    EXPECT_EQ(view.sourcesAxis().max(), 36);
    EXPECT_EQ(view.loadAxis().min(), 0);
    EXPECT_GT(view.loadAxis().max(), 32 * 0.375 + 0.5);
}

TEST(ScalingChart, SeveralCpuLinesNameTheirCpuAndFilesAtOneCountShareAPoint) {
    // Two runs of 16 sources on one machine, one on another with the same device's name.
    const std::vector<CompareRow> rows = {
        row("a.xml", "Dev", kIdle, 0, 1.0),
        row("a.xml", "Dev", k2D, 16, 4.0, 1.0),
        row("b.xml", "Dev", kIdle, 0, 3.0),
        row("b.xml", "Dev", k2D, 16, 6.0, 2.0),
        row("c.xml", "Dev", k2D, 8, 2.0, 0.5, std::nullopt, "AMD Athlon"),
        row("idle-only.xml", "Dev", kIdle, 0, 9.0)};
    ui::ScalingChartView view;
    view.showRows(rows, ui::LoadAxis::Total);
    QChart& chart = *view.chart();

    const std::vector<QLineSeries*> lines = lineSeries(chart);
    const std::string intel = " — Intel Pentium 3";  // the processor, without the clock
    ASSERT_THAT(names(lines),
                ElementsAre("DirectSound 2D — Dev" + intel, "DirectSound 2D — Dev — AMD Athlon",
                            "idle — Dev" + intel));
    // The line goes through the mean of the two files; each keeps its own marker and error bar.
    EXPECT_THAT(points(*lines[0]), ElementsAre(QPointF(16, 5)));
    const std::vector<QScatterSeries*> markers = markerSeries(chart);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_THAT(points(*markers[0]), ElementsAre(QPointF(16, 4), QPointF(16, 6)));
    // The idle baseline likewise; the file with nothing but an idle set has no number of sources
    // to be drawn at and is left out.
    EXPECT_THAT(points(*lines[2]), ElementsAre(QPointF(16, 2)));

    std::vector<std::pair<double, double>> bars;
    for (const ui::ErrorBar& bar : view.errorBars().bars()) {
        bars.emplace_back(bar.low, bar.high);
    }
    EXPECT_THAT(bars, ElementsAre(std::pair(3.0, 5.0), std::pair(4.0, 8.0), std::pair(1.5, 2.5)));
    EXPECT_EQ(view.sourcesAxis().max(), 18);
    EXPECT_EQ(view.loadAxis().max(), 9);  // above 6 + 2, in steps of 1
}

// A CPU line carries the clock measured at each program's start: runs on one machine are one
// processor, and their sets share the lines.
TEST(ScalingChart, RunsOnOneMachineShareTheirLinesWhateverClockEachMeasured) {
    struct NameCase {
        const char* line;
        const char* processor;
    };
    const NameCase cases[] = {
        {"AMD EPYC 2595.78 Mhz", "AMD EPYC"},
        {"Intel Pentium 3 w/ L2 cache 733.10 Mhz", "Intel Pentium 3 w/ L2 cache"},
        {"AMD K6 (0.25 \xB5m) 0.00 Mhz", "AMD K6 (0.25 \xB5m)"},
        // Not the clock's form: the line as it stands.
        {"Unknown CPU (faulure)", "Unknown CPU (faulure)"},
        {"Cpu 2599 Mhz", "Cpu 2599 Mhz"},
        {"Cpu 2599.5 Mhz", "Cpu 2599.5 Mhz"},
        {"Cpu 2599.53 MHz", "Cpu 2599.53 MHz"},
        {"Cpu -1.00 Mhz", "Cpu -1.00 Mhz"},
        {"2599.53 Mhz", "2599.53 Mhz"},
        {"", ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ui::processorName(c.line), c.processor) << c.line;
    }

    // Three single runs of one machine, and one of another.
    std::vector<CompareRow> rows;
    const char* clocks[] = {"Test Processor 2599.21 Mhz", "Test Processor 2599.31 Mhz",
                            "Test Processor 2601.04 Mhz"};
    for (int run = 0; run < 3; ++run) {
        const std::string file = "run" + std::to_string(run) + ".xml";
        const int sources = 8 << run;
        rows.push_back(row(file, "Dev", kIdle, 0, 1.0, 0.5, std::nullopt, clocks[run]));
        rows.push_back(
            row(file, "Dev", k2D, sources, sources * 0.5, 0.5, std::nullopt, clocks[run]));
    }
    rows.push_back(row("other.xml", "Dev", k2D, 8, 3.0, 0.5, std::nullopt, "Other 800.00 Mhz"));
    ui::ScalingChartView view;
    view.showRows(rows, ui::LoadAxis::Total);
    const std::vector<QLineSeries*> lines = lineSeries(*view.chart());
    ASSERT_THAT(names(lines),
                ElementsAre("DirectSound 2D — Dev — Test Processor", "DirectSound 2D — Dev — Other",
                            "idle — Dev — Test Processor"));
    EXPECT_THAT(points(*lines[0]), ElementsAre(QPointF(8, 4), QPointF(16, 8), QPointF(32, 16)));
    EXPECT_THAT(points(*lines[2]), ElementsAre(QPointF(8, 1), QPointF(16, 1), QPointF(32, 1)));

    // One machine alone names no processor at all.
    rows.pop_back();
    view.showRows(rows, ui::LoadAxis::Total);
    EXPECT_THAT(names(lineSeries(*view.chart())),
                ElementsAre("DirectSound 2D — Dev", "idle — Dev"));
}

// However many lines there are, the legend lists the first ones and says how many more are
// drawn; every line is still drawn.
TEST(ScalingChart, LegendListsAtMostTwentyLinesAndHowManyMore) {
    struct Case {
        int devices;
        std::size_t entries;
        std::string last;
    };
    const Case cases[] = {
        {10, 20, "idle — D9"},          // 10 lines and 10 baselines: all listed
        {11, 21, "\u2026 and 2 more"},  // 22 lines
        {200, 21, "\u2026 and 380 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        std::vector<CompareRow> rows;
        for (int device = 0; device < c.devices; ++device) {
            const std::string name = "D" + std::to_string(device);
            rows.push_back(row(name + ".xml", name, kIdle, 0, 1.0));
            rows.push_back(row(name + ".xml", name, k2D, 8, 2.0 + device * 0.01));
        }
        ui::ScalingChartView view;
        view.resize(ui::kScalingChartWidth, ui::kScalingChartHeight);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        view.showRows(rows, ui::LoadAxis::Total);
        QApplication::processEvents();
        QChart& chart = *view.chart();
        const std::vector<std::string> entries = legendEntries(chart);
        ASSERT_EQ(entries.size(), c.entries);
        EXPECT_EQ(entries.front(), "DirectSound 2D — D0");
        EXPECT_EQ(entries.back(), c.last);
        // Each device's line and baseline with its markers, whether listed or not: the listed
        // ones as series, the others drawn alike by one item, in their own colours.
        const std::vector<QLineSeries*> lines = lineSeries(chart);
        const auto listed =
            std::ranges::count_if(lines, [](const QLineSeries* line) { return line->count() > 0; });
        EXPECT_EQ(listed, std::min<long>(2 * c.devices, 20));
        EXPECT_EQ(markerSeries(chart).size(), std::min<std::size_t>(c.devices, 20));
        const auto& unlisted = view.unlistedLines().lines();
        EXPECT_EQ(listed + static_cast<long>(unlisted.size()), 2 * c.devices);
        const auto marked = std::ranges::count_if(
            unlisted, [](const ui::UnlistedLine& line) { return !line.line.marks.empty(); });
        EXPECT_EQ(markerSeries(chart).size() + static_cast<std::size_t>(marked),
                  static_cast<std::size_t>(c.devices));
        for (std::size_t k = 0; k < unlisted.size(); ++k) {
            EXPECT_NE(unlisted[k].colour, k > 0 ? unlisted[k - 1].colour : QColor()) << k;
        }
    }
}

TEST(ScalingChart, NetDrawsOnlySetsWithANetLoadAndGoesBelowZero) {
    const std::vector<CompareRow> rows = {
        row("a.xml", "Dev", kIdle, 0, 2.0), row("a.xml", "Dev", k2D, 8, 1.5, 0.5, -0.5),
        row("a.xml", "Dev", k3D, 8, 6.0, 1.0, 4.0), row("b.xml", "Dev", k2D, 16, 7.0, 1.0, 5.0),
        row("no-idle.xml", "Dev", k3D, 32, 9.0, 1.0)};
    ui::ScalingChartView view;
    view.showRows(rows, ui::LoadAxis::Net);
    QChart& chart = *view.chart();

    const std::vector<QLineSeries*> lines = lineSeries(chart);
    ASSERT_THAT(names(lines), ElementsAre("DirectSound 2D — Dev", "DirectSound 3D software — Dev"));
    EXPECT_THAT(points(*lines[0]), ElementsAre(QPointF(8, -0.5), QPointF(16, 5)));
    EXPECT_THAT(points(*lines[1]), ElementsAre(QPointF(8, 4)));
    EXPECT_EQ(chart.title(), "Net CPU load against the number of sources");
    EXPECT_EQ(view.loadAxis().titleText(), "Net CPU load (% above idle)");
    // -0.5 less its deviation is -1, on a tick: the axis reaches one tick further, so that the
    // bar's cap is not hidden by the plot's border.
    EXPECT_EQ(view.loadAxis().min(), -2.0);
    EXPECT_EQ(view.sourcesAxis().max(), 18);  // the set without a net load is not drawn

    // Back to Total on the same view: everything is replaced.
    view.showRows(rows, ui::LoadAxis::Total);
    EXPECT_EQ(lineSeries(chart).size(), 3u);
    EXPECT_EQ(view.loadAxis().min(), 0);
    EXPECT_EQ(view.sourcesAxis().max(), 36);
}

TEST(ScalingChart, AxisRangesAreRoundAndReachAboveTheErrorBars) {
    const auto line = [](std::vector<ui::ScalingMark> marks) {
        ui::ScalingLine result;
        result.marks = marks;
        for (const ui::ScalingMark& mark : marks) {
            result.points.push_back({mark.sources, mark.load});
        }
        return std::vector{result};
    };
    const struct {
        const char* what;
        std::vector<ui::ScalingLine> lines;
        ui::LoadAxis axis;
        ui::AxisScale sources;
        ui::AxisScale load;
    } cases[] = {
        {"nothing", {}, ui::LoadAxis::Total, {0, 1, 1}, {0, 1, 0.1}},
        {"tiny loads", line({{8, 0.2, 0.1}}), ui::LoadAxis::Total, {0, 9, 1}, {0, 1, 0.1}},
        {"batch", line({{8, 3, 1}, {128, 37.5, 2}}), ui::LoadAxis::Total, {0, 144, 16}, {0, 40, 5}},
        {"on a tick", line({{32, 18, 2}}), ui::LoadAxis::Total, {0, 36, 4}, {0, 22, 2}},
        {"net", line({{200, -2, 1}, {24, 8, 2}}), ui::LoadAxis::Net, {0, 224, 32}, {-4, 12, 2}},
        {"net below on total", line({{24, -2, 1}}), ui::LoadAxis::Total, {0, 28, 4}, {0, 1, 0.1}},
        {"full load", line({{32, 97, 5}}), ui::LoadAxis::Total, {0, 36, 4}, {0, 100, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::AxisScale sources = ui::sourcesScale(c.lines);
        const ui::AxisScale load = ui::loadScale(c.lines, c.axis);
        EXPECT_EQ(sources.min, c.sources.min);
        EXPECT_EQ(sources.max, c.sources.max);
        EXPECT_EQ(sources.step, c.sources.step);
        EXPECT_DOUBLE_EQ(load.min, c.load.min);
        EXPECT_DOUBLE_EQ(load.max, c.load.max);
        EXPECT_DOUBLE_EQ(load.step, c.load.step);
    }
}

// The chart drawn as the window shows it, with positions in the picture of chart values.
class ScalingPicture : public ::testing::Test {
protected:
    void show(const std::vector<CompareRow>& rows) {
        view_.resize(ui::kScalingChartWidth, ui::kScalingChartHeight);
        view_.setAttribute(Qt::WA_DontShowOnScreen);
        view_.show();
        view_.showRows(rows, ui::LoadAxis::Total);
        draw();
    }

    void draw() {
        QApplication::processEvents();
        QApplication::processEvents();
        picture_ = view_.grab().toImage();
    }

    QPoint at(double sources, double load) const {
        QChart& chart = *view_.chart();
        const QPointF inChart = chart.mapToPosition({sources, load}, chart.series().first());
        return view_.viewport()->pos() + view_.mapFromScene(chart.mapToScene(inChart));
    }

    // Whether colour is drawn within two pixels left or right of the value's position.
    bool drawnNear(double sources, double load, const QColor& colour) const {
        const QPoint centre = at(sources, load);
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor got = picture_.pixelColor(centre + QPoint(dx, 0));
            const int distance = std::abs(got.red() - colour.red()) +
                                 std::abs(got.green() - colour.green()) +
                                 std::abs(got.blue() - colour.blue());
            if (distance < 90) {
                return true;
            }
        }
        return false;
    }

    ui::ScalingChartView view_;
    QImage picture_;
};

TEST_F(ScalingPicture, ErrorBarsSpanOneDeviationAroundTheirMarkersAndFollowZoom) {
    // A flat line at 40 from 16 to 32 sources: a bar of ±10 at 16, none at 32.
    show({row("a.xml", "Dev", k2D, 16, 40, 10), row("b.xml", "Dev", k2D, 32, 40, 0)});
    ASSERT_EQ(picture_.size(), QSize(ui::kScalingChartWidth, ui::kScalingChartHeight));
    const QColor colour = lineSeries(*view_.chart()).front()->pen().color();

    const auto expectBarAt16 = [&] {
        EXPECT_TRUE(drawnNear(16, 47, colour));
        EXPECT_TRUE(drawnNear(16, 33, colour));
        // The caps reach to either side of the bar's ends.
        EXPECT_TRUE(drawnNear(16, 49.9, colour) || drawnNear(16, 50, colour));
        EXPECT_FALSE(drawnNear(16, 53, colour));
        EXPECT_FALSE(drawnNear(16, 27, colour));
        EXPECT_FALSE(drawnNear(17, 47, colour));
    };
    expectBarAt16();
    EXPECT_FALSE(drawnNear(32, 45, colour));
    EXPECT_FALSE(drawnNear(32, 35, colour));

    // Zoomed into the left half, the bar moves and stretches with its marker.
    const QPoint before = at(16, 47);
    QChart& chart = *view_.chart();
    QRectF half = chart.plotArea();
    half.setWidth(half.width() / 2);
    chart.zoomIn(half);
    draw();
    EXPECT_NE(at(16, 47), before);
    expectBarAt16();
}

TEST(ScalingChart, LegendBreaksItsEntriesIntoRowsWhileTheyFitTheHeight) {
    // Two CPU lines, two devices, three modes: twelve lines and four baselines, three rows each.
    std::vector<CompareRow> rows;
    for (const char* cpu : {"Cpu One", "Cpu Two"}) {
        for (const char* device : {"A", "B"}) {
            const std::string file = std::string(cpu) + device;
            rows.push_back(row(file, device, kIdle, 0, 1, 0.5, std::nullopt, cpu));
            for (const char* mode : {k2D, k3D, "DirectSound 3D + EAX"}) {
                rows.push_back(row(file, device, mode, 16, 5, 0.5, 4.0, cpu));
            }
        }
    }
    ui::ScalingChartView view;
    view.resize(ui::kScalingChartWidth, ui::kScalingChartHeight);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    view.showRows(rows, ui::LoadAxis::Total);
    QApplication::processEvents();
    QChart& chart = *view.chart();
    ASSERT_EQ(legendEntries(chart).size(), 16u);
    EXPECT_EQ(legendEntries(chart)[0], "DirectSound 2D — A — Cpu One");
    EXPECT_FALSE(legendBreaksLines(chart));

    view.resize(ui::kScalingChartWidth, 1200);
    QApplication::processEvents();
    EXPECT_TRUE(legendBreaksLines(chart));
    EXPECT_EQ(legendEntries(chart)[15], "idle — B — Cpu Two");

    view.showRows(rows, ui::LoadAxis::Net);
    QApplication::processEvents();
    EXPECT_EQ(legendEntries(chart).size(), 12u);
    EXPECT_TRUE(legendBreaksLines(chart));
    view.resize(ui::kScalingChartWidth, ui::kScalingChartHeight);
    QApplication::processEvents();
    EXPECT_FALSE(legendBreaksLines(chart));
}

TEST(ScalingChart, EmptyRowsDrawEmptyAxes) {
    for (const ui::LoadAxis axis : {ui::LoadAxis::Total, ui::LoadAxis::Net}) {
        const QImage picture = ui::renderScalingChart({}, axis);
        EXPECT_EQ(picture.size(), QSize(ui::kScalingChartWidth, ui::kScalingChartHeight));
    }
    ui::ScalingChartView view;
    view.showRows({}, ui::LoadAxis::Total);
    EXPECT_THAT(view.chart()->series(), IsEmpty());
    EXPECT_THAT(view.errorBars().bars(), IsEmpty());
    EXPECT_EQ(view.loadAxis().max(), 1);
}

}  // namespace
}  // namespace loadscope::testing
