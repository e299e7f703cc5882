// The analyzer's window on a real X server under a window manager, as loadscope opens it (the
// real open dialog, every chart animation on), driven by real pointer and key input: a
// benchmark-sized file opened through the dialog, then every set drawn, zoomed and scrolled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include "RealInput.h"
#include "TempDirTest.h"
#include "mainform/TMainForm1.h"
#include "mainform/TMainForm1Startup.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

constexpr int kSamples = 240;
constexpr int kSets = 5;
constexpr QRgb kLime = 0x00ff00;
// Long enough for any of the chart's animations to end.
constexpr int kAnimationMs = 1500;

// A normal benchmark's file: the empty set and four sound sets of 240 samples, a few outliers
// in each.
std::vector<SetSpec> benchmarkSets() {
    const char* modes[kSets] = {"Empty CPU test", "DirectSound 2D", "DirectSound 3D software",
                                "DirectSound 3D hardware", "DirectSound 3D + EAX"};
    std::vector<SetSpec> sets;
    for (int i = 0; i < kSets; ++i) {
        sets.push_back({modes[i], "Software renderer (no output)", i == 0 ? "0" : "16",
                        i == 0 ? "0" : "44100", samplesWithOutliers(kSamples, i + 1)});
    }
    return sets;
}

class AnalyzerOnDesktop : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        ASSERT_TRUE(desktop::waitUntil([this] { return window_.isActiveWindow(); }));
    }

    static QPoint centre(const QWidget& widget) {
        return widget.mapToGlobal(widget.rect().center());
    }

    // "Open XML-file", then the path typed into the dialog that it opens, and Enter.
    void openThroughTheDialog(const std::string& path) {
        const desktop::WhenReady answer(
            [] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr && dialog->isActiveWindow();
            },
            [&path] { desktop::answerFileDialog(QString::fromStdString(path)); });
        desktop::click(centre(window_.SpeedButton1()));
        ASSERT_TRUE(desktop::waitUntil([&answer] {
            return answer.done() && !QApplication::activeModalWidget() &&
                   !QApplication::activePopupWidget();
        }));
        desktop::settle(200);
    }

    QPoint cellCentre(int column, int row) {
        ui::ResultsGrid& grid = window_.StringGrid1();
        const QRect cell = grid.visualRect(grid.model()->index(row, column));
        return grid.viewport()->mapToGlobal(cell.center());
    }

    QRect plotOnScreen() {
        ui::ChartView& chart = window_.Chart1();
        const QRect plot = chart.chart()->plotArea().toRect();
        return QRect(chart.mapToGlobal(plot.topLeft()), plot.size());
    }

    // The set of grid column `column` is drawn, as lines and as pixels on the screen.
    void expectDrawn(int column) {
        SCOPED_TRACE("column " + std::to_string(column));
        const Analyzer& analyzer = window_.analyzer();
        const auto set = static_cast<std::size_t>(column - 1);
        const TResultsSet& before = analyzer.before().Sets.at(set);
        const TResultsSet& after = analyzer.after().Sets.at(set);
        EXPECT_EQ(window_.Chart1().beforeSeries().count(), before.SampleCount());
        EXPECT_EQ(window_.Chart1().afterSeries().count(), after.SampleCount());
        EXPECT_LT(after.SampleCount(), before.SampleCount());  // the outliers went
        EXPECT_GT(desktop::countPixels(desktop::screenPixels(plotOnScreen()), kLime), 100)
            << "no lime line on the screen";
    }

    ui::TMainForm1 window_;  // the real dialogs, every animation on
};

TEST_F(AnalyzerOnDesktop, EverySetOfABenchmarkFileDrawsZoomsAndScrolls) {
    const std::string file = write("VL3D_benchmark.xml", resultsXml(benchmarkSets()));
    openThroughTheDialog(file);
    ASSERT_TRUE(window_.windowTitle().endsWith("VL3D_benchmark.xml"))
        << window_.windowTitle().toStdString();
    ASSERT_EQ(window_.analyzer().before().Sets.size(), std::size_t{kSets});

    // Set after set by mouse, while the previous one's animation still runs, then to the last
    // set with the keyboard, which scrolls the grid.
    for (int column = 1; column < kSets; ++column) {
        desktop::click(cellCentre(column, 4));
        desktop::settle(200);
    }
    desktop::settle(kAnimationMs);
    expectDrawn(kSets - 1);
    desktop::key("Right");
    desktop::settle(kAnimationMs);
    expectDrawn(kSets);

    // Zoom into the middle of the plot with the left button, scroll with the right one, then
    // ask for the whole picture again with a rectangle drawn up and to the left.
    QValueAxis& bottom = window_.Chart1().bottomAxis();
    const QRect plot = plotOnScreen();
    desktop::drag(plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4),
                  plot.topLeft() + QPoint(plot.width() / 2, plot.height() * 3 / 4));
    desktop::settle(kAnimationMs);
    const double zoomedMin = bottom.min();
    EXPECT_GT(zoomedMin, 30.0);
    EXPECT_LT(bottom.max(), 150.0);

    desktop::drag(plot.center(), plot.center() + QPoint(100, 0), 3);
    desktop::settle(kAnimationMs);
    EXPECT_LT(bottom.min(), zoomedMin);  // dragged right: earlier samples

    desktop::drag(plot.center(), plot.center() - QPoint(80, 60));
    desktop::settle(kAnimationMs);
    EXPECT_DOUBLE_EQ(bottom.min(), 0.0);
    EXPECT_DOUBLE_EQ(bottom.max(), kSamples - 1.0);

    // Back to the first set while zoomed: a click on the last set, still in view, and Home,
    // which scrolls the grid back; then the others once more in quick succession.
    desktop::drag(plot.topLeft() + QPoint(20, 20), plot.center());
    desktop::click(cellCentre(kSets, 3));
    desktop::key("Home");
    desktop::settle(kAnimationMs);
    expectDrawn(1);
    for (int column = 2; column < kSets; ++column) desktop::click(cellCentre(column, 5));
    desktop::settle(kAnimationMs);
    expectDrawn(kSets - 1);
}

}  // namespace
}  // namespace loadscope::testing

int main(int argc, char** argv) {
    loadscope::ui::routeQtMessages(false);
    QApplication app(argc, argv);
    loadscope::ui::useDotDecimalSeparator();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
