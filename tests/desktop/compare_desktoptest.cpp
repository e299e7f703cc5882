// The comparison window on a real X server under a window manager, driven by real pointer and
// key input: a batch's files opened as loadscope --compare opens them, a row's check box
// clicked off and on (the chart on the screen changes), a header clicked to sort, the net
// load drawn and the table saved through the real save dialog. Then the real program with a
// broken file among good ones, and with nothing readable.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QProcess>
#include <QStyle>
#include <QXYSeries>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "RealInput.h"
#include "TempDirTest.h"
#include "mainform/TMainForm1Startup.h"
#include "scaling/CompareStartup.h"
#include "scaling/CompareTableModel.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

using ui::CompareTableModel;

constexpr const char* kCaption = "Vestrel 3DSound: Data Analyzer - Compare";
// Long enough for the chart to be drawn again after a change.
constexpr int kRedrawMs = 500;

bool drawsPoint(ui::ScalingChartView& chart, double sources, double load) {
    for (QAbstractSeries* series : chart.chart()->series()) {
        if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            for (const QPointF& point : xy->points()) {
                if (qFuzzyCompare(point.x(), sources) && qFuzzyCompare(point.y(), load)) {
                    return true;
                }
            }
        }
    }
    return false;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CompareOnDesktop : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        writeBatch();
        window_ = ui::openComparison(files_, ui::makeCompareDialogs(), err_);
        ASSERT_NE(window_, nullptr) << err_.str();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_TRUE(desktop::waitUntil([this] { return window_->isActiveWindow(); }));
        desktop::settle(kRedrawMs);
    }

    // A batch as loadprobe-cli writes it: one file per number of sources, each with the idle
    // set at 3 % and two modes whose load grows with the sources.
    void writeBatch() {
        const auto around = [](double mean) {
            std::vector<double> samples;
            for (int k = 0; k < 240; ++k) samples.push_back(mean + (k % 2 == 0 ? -0.5 : 0.5));
            return samples;
        };
        const std::string device = "Software renderer (no output)";
        for (const int sources : {8, 16, 24, 32, 128}) {
            const std::string n = std::to_string(sources);
            files_.push_back(write(
                "Batch_VL3D_" + n + ".xml",
                resultsXml({{"Empty CPU test", device, "0", "0", around(3.0)},
                            {"DirectSound 2D", device, n, "44100", around(4.0 + sources * 0.25)},
                            {"DirectSound 3D software", device, n, "44100",
                             around(6.0 + sources * 0.5)}})));
        }
    }

    QTableView& table() { return window_->table(); }

    // Where the style draws the check box of the view's row, on the screen, scrolled into view.
    QPoint checkBoxOf(int viewRow) {
        const QModelIndex cell = table().model()->index(viewRow, CompareTableModel::File);
        // Into view first, as a user scrolls to a row below the table's edge.
        table().scrollTo(cell);
        desktop::settle(100);
        QStyleOptionViewItem option;
        option.initFrom(table().viewport());
        option.rect = table().visualRect(cell);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            table().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
        return table().viewport()->mapToGlobal(box.center());
    }

    QPoint headerOf(int column) {
        QHeaderView& header = *table().horizontalHeader();
        const QPoint at(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                        header.height() / 2);
        return header.viewport()->mapToGlobal(at);
    }

    static QPoint centre(const QWidget& widget) {
        return widget.mapToGlobal(widget.rect().center());
    }

    QImage chartOnScreen() {
        const ui::ScalingChartView& chart = window_->chart();
        return desktop::screenPixels(QRect(chart.mapToGlobal(QPoint(0, 0)), chart.size()));
    }

    int viewRowOf(int sources, const std::string& mode) {
        const QAbstractItemModel& shown = *table().model();
        for (int row = 0; row < shown.rowCount(); ++row) {
            if (shown.index(row, CompareTableModel::Sources).data().toInt() == sources &&
                shown.index(row, CompareTableModel::Mode).data().toString().toStdString() == mode) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << mode << " with " << sources << " sources";
        return 0;
    }

    std::vector<double> meansAsShown() {
        std::vector<double> means;
        const QAbstractItemModel& shown = *table().model();
        for (int row = 0; row < shown.rowCount(); ++row) {
            means.push_back(shown.index(row, CompareTableModel::Mean).data().toDouble());
        }
        return means;
    }

    std::vector<std::string> files_;
    std::ostringstream err_;
    std::unique_ptr<ui::CompareWindow> window_;
};

TEST_F(CompareOnDesktop, ABatchIsTickedSortedDrawnNetAndSavedByRealInput) {
    EXPECT_EQ(window_->windowTitle(), kCaption);
    EXPECT_TRUE(err_.str().empty()) << err_.str();
    ASSERT_EQ(window_->model().rowCount(), 15);
    // It fits the screen with its frame.
    const QRect frame = window_->frameGeometry();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(frame))
        << frame.width() << " x " << frame.height();

    // Off: the 3D set of 16 sources leaves the chart and the pixels on the screen change.
    ui::ScalingChartView& chart = window_->chart();
    ASSERT_TRUE(drawsPoint(chart, 16, 14.0));
    const QImage before = chartOnScreen();
    desktop::click(checkBoxOf(viewRowOf(16, "DirectSound 3D software")));
    desktop::settle(kRedrawMs);
    EXPECT_FALSE(drawsPoint(chart, 16, 14.0));
    EXPECT_TRUE(drawsPoint(chart, 32, 22.0));
    const QImage without = chartOnScreen();
    EXPECT_NE(without, before) << "the chart on the screen did not change";
    // And on again: the same picture as before.
    desktop::click(checkBoxOf(viewRowOf(16, "DirectSound 3D software")));
    desktop::settle(kRedrawMs);
    EXPECT_TRUE(drawsPoint(chart, 16, 14.0));
    EXPECT_EQ(chartOnScreen(), before);

    // A click on "Mean, %" sorts the rows by their means as numbers (70 after 9.5), a second
    // one the other way.
    desktop::click(headerOf(CompareTableModel::Mean));
    std::vector<double> means = meansAsShown();
    EXPECT_TRUE(std::is_sorted(means.begin(), means.end()));
    EXPECT_DOUBLE_EQ(means.back(), 70.0);
    // Sooner, the second click would be a double click, which does not sort.
    desktop::settle(QApplication::doubleClickInterval() + 100);
    desktop::click(headerOf(CompareTableModel::Mean));
    means = meansAsShown();
    EXPECT_TRUE(std::is_sorted(means.rbegin(), means.rend()));

    // The net load: each mean less its own file's idle 3 %.
    desktop::click(centre(window_->netLoadBox()));
    desktop::settle(kRedrawMs);
    EXPECT_EQ(window_->loadAxis(), ui::LoadAxis::Net);
    EXPECT_TRUE(drawsPoint(chart, 128, 67.0));
    EXPECT_NE(chartOnScreen(), before);

    // "Save table…" through the real dialog: the name typed, Enter, the file there.
    desktop::click(checkBoxOf(viewRowOf(8, "DirectSound 2D")));
    const std::string saved = path("scaling.csv");
    const desktop::WhenReady answer(
        [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isActiveWindow();
        },
        [&saved] { desktop::answerFileDialog(QString::fromStdString(saved)); });
    desktop::click(centre(window_->saveTableButton()));
    ASSERT_TRUE(desktop::waitUntil(
        [&answer] { return answer.done() && !QApplication::activeModalWidget(); }));
    const std::string csv = readFile(saved);
    std::istringstream lines(csv);
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    EXPECT_EQ(header.rfind("file,cpu,device,mode,sources,", 0), 0u) << csv;
    EXPECT_NE(first.find("Batch_VL3D_128.xml"), std::string::npos) << "not sorted: " << first;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 15) << "the unticked row was saved";
}

// The real program: the summary box first, over the window (or alone); Enter closes it.
class CompareProgramOnDesktop : public TempDirTest {
protected:
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
        TempDirTest::TearDown();
    }

    void start(const QStringList& files) {
        program_.start(LOADSCOPE, QStringList{"--compare"} + files);
        ASSERT_TRUE(program_.waitForStarted());
    }

    // The visible windows with the comparison's caption: the window and its boxes.
    QStringList windowsShown() {
        QProcess search;
        search.start("xdotool",
                     {"search", "--onlyvisible", "--name", QString("^") + kCaption + "$"});
        search.waitForFinished(10'000);
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    bool ended() {
        return desktop::waitUntil([this] { return program_.state() == QProcess::NotRunning; },
                                  30'000);
    }

    QProcess program_;
};

TEST_F(CompareProgramOnDesktop, ABrokenFileIsNamedInABoxAndTheOthersAreShown) {
    const std::string good = write("good.xml", resultsXml(threeSets()));
    const std::string broken = write("broken.xml", "<TestResults><CPU>");
    start({QString::fromStdString(broken), QString::fromStdString(good)});
    // The window and the box over it.
    ASSERT_TRUE(desktop::waitUntil([this] { return windowsShown().size() == 2; }, 30'000));
    desktop::key("Return");
    ASSERT_TRUE(desktop::waitUntil([this] { return windowsShown().size() == 1; }));
    EXPECT_TRUE(program_.readAllStandardError().contains(
        QByteArray::fromStdString("loadscope: " + broken + ": ")));

    desktop::xdotool({"windowactivate", "--sync", windowsShown().constFirst()});
    desktop::key("alt+F4");
    ASSERT_TRUE(ended());
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(CompareProgramOnDesktop, NothingReadableSaysSoAndEndsWithStatus1) {
    const std::string broken = write("broken.xml", "not a results file");
    start({QString::fromStdString(broken), QString::fromStdString(path("missing.xml"))});
    ASSERT_TRUE(desktop::waitUntil([this] { return windowsShown().size() == 1; }, 30'000));
    desktop::key("Return");
    ASSERT_TRUE(ended());
    EXPECT_EQ(program_.exitCode(), 1);
    const QByteArray err = program_.readAllStandardError();
    EXPECT_TRUE(err.contains("missing.xml: no such file")) << err.toStdString();
    EXPECT_TRUE(err.endsWith("loadscope: None of the files could be read.\n")) << err.toStdString();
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
