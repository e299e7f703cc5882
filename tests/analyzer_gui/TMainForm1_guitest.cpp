// The analyzer's window on the offscreen platform: its states, the grid, the chart and the look.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QTest>
#include <cstdlib>

#include "ResultsFile.h"
#include "ScriptedDialogs.h"
#include "mainform/TMainForm1.h"
#include "mainform/UiTexts.h"

namespace loadscope::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowTest : public TempDirTest {
protected:
    WindowTest()
        : window_(std::make_unique<ScriptedDialogs>(script_), ui::ChartView::Animation::Off) {
        window_.show();
    }

    // "Open XML-file" with the dialog answering `file` (empty: cancelled).
    void open(std::optional<std::string> file) {
        script_.files.push_back(std::move(file));
        QTest::mouseClick(&window_.SpeedButton1(), Qt::LeftButton);
    }

    std::string loadThreeSets() {
        const std::string file = write("VL3D_three.xml", resultsXml(threeSets()));
        open(file);
        return file;
    }

    void clickCell(int column, int row) {
        ui::ResultsGrid& grid = window_.StringGrid1();
        const QModelIndex index = grid.model()->index(row, column);
        grid.scrollTo(index);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
    }

    qsizetype beforePoints() { return window_.Chart1().beforeSeries().count(); }
    qsizetype afterPoints() { return window_.Chart1().afterSeries().count(); }

    std::string cell(int column, int row) {
        const QTableWidgetItem* item = window_.StringGrid1().item(row, column);
        return item ? item->text().toStdString() : std::string();
    }

    DialogScript script_;
    ui::TMainForm1 window_;
};

std::vector<double> yValues(const QLineSeries& series) {
    std::vector<double> values;
    for (const QPointF& point : series.points()) {
        values.push_back(point.y());
    }
    return values;
}

std::vector<double> xValues(const QLineSeries& series) {
    std::vector<double> values;
    for (const QPointF& point : series.points()) {
        values.push_back(point.x());
    }
    return values;
}

std::vector<double> positions(std::size_t count) {
    std::vector<double> values;
    for (std::size_t k = 0; k < count; ++k) {
        values.push_back(static_cast<double>(k));
    }
    return values;
}

TEST_F(WindowTest, StartsWithCaptionDisabledLabelGridAndEmptyChart) {
    EXPECT_EQ(window_.windowTitle().toStdString(), kCaption);
    ui::ResultsGrid& grid = window_.StringGrid1();
    EXPECT_FALSE(grid.isEnabled());
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 7);
    EXPECT_EQ(cell(0, 0), "Testing Mode");
    EXPECT_EQ(cell(0, 1), "Device Name");
    EXPECT_EQ(cell(0, 2), "Number of Buffers");
    EXPECT_EQ(cell(0, 3), "Sample Rate");
    EXPECT_EQ(cell(0, 4), "Mean of Distribution");
    EXPECT_EQ(cell(0, 5), "Standard Deviation");
    EXPECT_EQ(cell(0, 6), "");
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(cell(1, row), "") << row;
    }
    EXPECT_EQ(beforePoints(), 0);
    EXPECT_EQ(afterPoints(), 0);
    if (const char* keep = std::getenv("LOADSCOPE_WINDOW_PNG")) {
        window_.grab().save(QString(keep) + ".start.png");
    }

    // A disabled grid takes no clicks.
    clickCell(1, 1);
    EXPECT_THAT(script_.messages, IsEmpty());
    EXPECT_EQ(script_.dialogsShown, 0);
}

TEST_F(WindowTest, KeepsItsFixedSizeAndLayout) {
    EXPECT_EQ(window_.geometry(), QRect(190, 112, 592, 462));
    EXPECT_EQ(window_.minimumSize(), window_.maximumSize());
    window_.resize(800, 600);
    EXPECT_EQ(window_.size(), QSize(592, 462));
    EXPECT_FALSE(window_.windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(window_.Chart1().geometry(), QRect(4, 4, 585, 265));
    EXPECT_EQ(window_.StringGrid1().geometry(), QRect(4, 272, 585, 149));
    EXPECT_EQ(window_.SpeedButton1().geometry(), QRect(4, 428, 97, 29));
    EXPECT_EQ(window_.SpeedButton3().geometry(), QRect(496, 428, 93, 29));
    EXPECT_EQ(window_.SpeedButton1().text().toStdString(), ui::kOpenButton);
    EXPECT_EQ(window_.SpeedButton3().text().toStdString(), ui::kExitButton);
    EXPECT_EQ(window_.Chart1().toolTip().toStdString(), ui::kChartToolTip);
    EXPECT_EQ(window_.StringGrid1().toolTip().toStdString(), ui::kGridToolTip);
    // The packaged faces are there (scripts/setup.sh), not a fallback.
    EXPECT_EQ(QFontInfo(window_.font()).family().toStdString(), ui::kWindowFont);
    EXPECT_EQ(QFontInfo(window_.Chart1().chart()->titleFont()).family().toStdString(),
              ui::kTitleFont);
    EXPECT_TRUE(QFontInfo(window_.Chart1().chart()->titleFont()).bold());
}

TEST_F(WindowTest, LoadFillsGridAndCaption) {
    loadThreeSets();

    EXPECT_THAT(script_.messages, IsEmpty());
    EXPECT_EQ(window_.windowTitle().toStdString(),
              std::string(kCaptionWithFile) + "VL3D_three.xml");
    ui::ResultsGrid& grid = window_.StringGrid1();
    EXPECT_TRUE(grid.isEnabled());
    ASSERT_EQ(grid.columnCount(), 4);
    ASSERT_EQ(grid.rowCount(), 237 + 6);  // the 2D set keeps 237 of its 240 samples
    EXPECT_EQ(cell(1, 0), "Empty CPU test");
    EXPECT_EQ(cell(2, 0), "DirectSound 2D");
    EXPECT_EQ(cell(3, 0), "DirectSound 3D software");
    EXPECT_EQ(cell(2, 1), "Software renderer");
    EXPECT_EQ(cell(1, 2), "0");
    EXPECT_EQ(cell(2, 2), "16");
    EXPECT_EQ(cell(2, 3), "44100");
    EXPECT_EQ(cell(1, 6), "12.5000");
    EXPECT_EQ(cell(2, 6), "19.0000");
    EXPECT_EQ(cell(0, 6), "1");
    EXPECT_EQ(cell(0, 242), "237");
    EXPECT_EQ(cell(1, 242), "");  // the empty set has 20 samples

    // The table shows exactly the analyzer's grid text.
    const GridText& text = window_.analyzer().grid();
    for (int column = 0; column < grid.columnCount(); ++column) {
        for (int row = 0; row < grid.rowCount(); ++row) {
            ASSERT_EQ(cell(column, row), text.cell(column, row)) << column << "," << row;
        }
    }
    EXPECT_EQ(beforePoints(), 0);  // nothing drawn until a cell is chosen
}

TEST_F(WindowTest, SelectingAnyCellOfAColumnDrawsBothLinesWithTheShiftedAfterLine) {
    loadThreeSets();
    const std::vector<double> loaded = samplesWithOutliers(240, 3);
    std::vector<double> kept;
    std::copy_if(loaded.begin(), loaded.end(), std::back_inserter(kept),
                 [](double value) { return value < 90; });

    clickCell(2, 1);

    ASSERT_THAT(script_.messages, IsEmpty());
    const ui::ChartView& chart = window_.Chart1();
    EXPECT_EQ(xValues(chart.beforeSeries()), positions(240));
    EXPECT_EQ(yValues(chart.beforeSeries()), loaded);
    EXPECT_EQ(xValues(chart.afterSeries()), positions(237));
    EXPECT_EQ(yValues(chart.afterSeries()), kept);
    EXPECT_EQ(chart.bottomAxis().min(), 0);
    EXPECT_EQ(chart.bottomAxis().max(), 239);
    EXPECT_EQ(chart.leftAxis().min(), 0);
    EXPECT_EQ(chart.leftAxis().max(), 100);

    // Another column, then a row far down the first one: the row does not matter.
    clickCell(3, 4);
    EXPECT_EQ(beforePoints(), 30);
    window_.StringGrid1SelectCell(2, 150);
    EXPECT_EQ(yValues(chart.beforeSeries()), loaded);
    EXPECT_EQ(yValues(chart.afterSeries()), kept);
}

TEST_F(WindowTest, KeyboardSelectionDrawsAndLabelCellsDoNot) {
    loadThreeSets();
    clickCell(3, 1);
    ASSERT_EQ(beforePoints(), 30);

    QTest::keyClick(window_.StringGrid1().viewport(), Qt::Key_Left);
    EXPECT_EQ(beforePoints(), 240);
    EXPECT_EQ(afterPoints(), 237);

    clickCell(0, 5);
    clickCell(1, 0);
    EXPECT_EQ(beforePoints(), 240);  // labels select nothing
    EXPECT_THAT(script_.messages, IsEmpty());
}

TEST_F(WindowTest, ASecondSmallerFileKeepsTheRowsAndTakesItsColumns) {
    loadThreeSets();
    const std::vector<double> two = samplesWithOutliers(8, 0);
    open(write("small.xml", resultsXml({{"Empty CPU test", "Other device", "0", "0", two}})));

    ASSERT_THAT(script_.messages, IsEmpty());
    const ui::ResultsGrid& grid = window_.StringGrid1();
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 243);
    EXPECT_EQ(grid.rowCount(), window_.analyzer().grid().rowCount());
    EXPECT_EQ(cell(1, 1), "Other device");
}

struct EmptiedCase {
    const char* name;
    bool cancel;  // else a file that does not exist
};

class EmptiedTest : public WindowTest, public ::testing::WithParamInterface<EmptiedCase> {};

TEST_P(EmptiedTest, KeepsTheGridTextClearsTheChartAndHasNoSets) {
    loadThreeSets();
    clickCell(2, 1);
    ASSERT_EQ(beforePoints(), 240);
    const auto earlier = tableText(window_.StringGrid1());
    const QString caption = window_.windowTitle();

    open(GetParam().cancel ? std::nullopt : std::optional(path("missing.xml")));

    EXPECT_THAT(script_.messages, IsEmpty());
    EXPECT_TRUE(window_.StringGrid1().isEnabled());
    EXPECT_EQ(tableText(window_.StringGrid1()), earlier);
    EXPECT_EQ(window_.windowTitle(), caption);
    EXPECT_EQ(beforePoints(), 0);
    EXPECT_EQ(afterPoints(), 0);

    // The grid still shows the earlier sets, but none is in memory.
    clickCell(2, 1);
    EXPECT_THAT(script_.messages, ElementsAre("List index out of bounds (1)"));
    EXPECT_EQ(beforePoints(), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, EmptiedTest,
                         ::testing::Values(EmptiedCase{"cancel", true},
                                           EmptiedCase{"missing_file", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedCase {
    const char* name;
    std::string content;
    bool captionNamesFile;  // the failure comes after the caption was set
};

class FailedLoadTest : public WindowTest, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailedLoadTest, ShowsTheMessageAndKeepsTheEarlierText) {
    loadThreeSets();
    clickCell(2, 1);
    const auto earlier = tableText(window_.StringGrid1());
    const QString caption = window_.windowTitle();

    open(write("broken.xml", GetParam().content));

    EXPECT_THAT(script_.messages, ElementsAre(kFormatError));
    EXPECT_TRUE(window_.StringGrid1().isEnabled());
    EXPECT_EQ(tableText(window_.StringGrid1()), earlier);
    EXPECT_EQ(beforePoints(), 0);
    EXPECT_EQ(window_.windowTitle().toStdString(),
              GetParam().captionNamesFile ? std::string(kCaptionWithFile) + "broken.xml"
                                          : caption.toStdString());
}

std::string withBadSample() {
    std::string xml = resultsXml(threeSets());
    const std::string good = "<Data>21.00000000</Data>";
    xml.replace(xml.rfind(good), good.size(), "<Data>abc</Data>");
    return xml;
}

INSTANTIATE_TEST_SUITE_P(
    Window, FailedLoadTest,
    ::testing::Values(
        FailedCase{"not_xml", "this is no XML <", false},
        FailedCase{"other_document", "<?xml version=\"1.0\" ?>\r\n<Workbook/>\r\n", false},
        FailedCase{"sample_not_a_number", withBadSample(), true},
        FailedCase{"one_sample", resultsXml({{"Empty CPU test", "d", "0", "0", {5}}}), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, CancelledFirstLoadEnablesAnEmptyGridAndReportsTheListError) {
    open(std::nullopt);

    EXPECT_EQ(script_.dialogsShown, 1);
    EXPECT_TRUE(window_.StringGrid1().isEnabled());
    EXPECT_EQ(window_.windowTitle().toStdString(), kCaption);
    EXPECT_EQ(cell(1, 0), "");

    clickCell(1, 3);
    EXPECT_THAT(script_.messages, ElementsAre("List index out of bounds (0)"));
    EXPECT_EQ(beforePoints(), 0);
    EXPECT_EQ(afterPoints(), 0);
}

TEST_F(WindowTest, ExitClosesTheWindow) {
    ASSERT_TRUE(window_.isVisible());
    QTest::mouseClick(&window_.SpeedButton3(), Qt::LeftButton);
    EXPECT_FALSE(window_.isVisible());
}

int countPixels(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST_F(WindowTest, LooksAsDesignedWithADrawnSet) {
    loadThreeSets();
    clickCell(2, 1);
    QApplication::processEvents();  // the chart lays out its new axes
    const QImage picture = window_.grab().toImage();
    // For a look at it by eye: LOADSCOPE_WINDOW_PNG=/some/file.png
    if (const char* keep = std::getenv("LOADSCOPE_WINDOW_PNG")) {
        picture.save(keep);
    }

    ASSERT_EQ(picture.size(), QSize(592, 462));
    const QColor silver(192, 192, 192);
    EXPECT_EQ(picture.pixelColor(300, 445), silver);  // between the buttons
    EXPECT_EQ(picture.pixelColor(1, 1), silver);      // the window's edge
    // The chart's ground runs from dark grey at the top to silver at the bottom.
    const QColor top = picture.pixelColor(300, 8);
    const QColor bottom = picture.pixelColor(8, 262);
    EXPECT_LT(top.red(), bottom.red());
    EXPECT_NEAR(top.red(), 158, 8);
    // Both lines are drawn inside the chart.
    const QRect chart(4, 4, 585, 265);
    EXPECT_GT(countPixels(picture, chart, QColor(0, 255, 0)), 200);
    EXPECT_GT(countPixels(picture, chart, Qt::white), 200);
    // The legend's ground.
    EXPECT_GT(countPixels(picture, chart, QColor(173, 173, 173)), 500);
}

}  // namespace
}  // namespace loadscope::testing
