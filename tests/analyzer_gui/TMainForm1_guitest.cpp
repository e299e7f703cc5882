// The analyzer's window on the offscreen platform: its states, the grid, the chart and the look.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "ScriptedDialogs.h"
#include "TempDirTest.h"
#include "mainform/TMainForm1.h"
#include "mainform/UiTexts.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh, shown window whose dialogs read from script_. Queue answers in
// script_.files before a click, then check script_.messages and script_.dialogsShown. The helpers
// turn grid coordinates into real mouse clicks, so each test goes through the same event paths a
// user's clicks would.
class WindowTest : public TempDirTest {
protected:
    // The window is shown before any test step, so clicks, keyboard focus, layout and grabs act on
    // a visible widget; chart animation is off.
    WindowTest()
        : window_(std::make_unique<ScriptedDialogs>(script_), ui::ChartView::Animation::Off) {
        window_.show();
    }

    // "Open XML-file" with the dialog answering `file` (empty: cancelled).
    void open(std::optional<std::string> file) {
        // Answers are taken first in, first out. A nullopt entry makes chooseFile report a cancel,
        // and so does an empty queue, so a click with nothing queued acts as a cancel rather than
        // failing.
        script_.files.push_back(std::move(file));
        // Every check after open() assumes the load started by this click has finished when
        // mouseClick returns, since nothing waits for events in between.
        QTest::mouseClick(&window_.SpeedButton1(), Qt::LeftButton);
    }

    // Writes the three standard sets to the temp folder and loads them. The tests below rely on
    // their shape: column 1 is the empty set with 20 samples, column 2 a set of 240 samples of
    // which 237 are kept, and column 3 a set of 30 samples.
    std::string loadThreeSets() {
        const std::string file = write("VL3D_three.xml", resultsXml(threeSets()));
        open(file);
        return file;
    }

    // A label cell is a section of the grid's header row or label column.
    void clickCell(int column, int row) {
        ui::ResultsGrid& grid = window_.StringGrid1();
        const QModelIndex index = grid.model()->index(row, column);
        // Scrolling first puts the target inside the view, so the pixel position used below points
        // at something that is actually painted.
        grid.scrollTo(index);
        // Row 0 and column 0 are header sections, not viewport cells, so they are clicked on the
        // headers. For example, clickCell(1, 0) clicks horizontal section 1 and clickCell(0, 5)
        // clicks vertical section 5.
        if (row == 0) {
            clickSection(*grid.horizontalHeader(), column);
        } else if (column == 0) {
            clickSection(*grid.verticalHeader(), row);
        } else {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
        }
    }

    // Clicks the middle of a section along the header's own axis and halfway across it.
    // sectionViewportPosition already accounts for scrolling, so a scrolled header is hit where
    // the section is visible.
    static void clickSection(QHeaderView& header, int section) {
        const int middle =
            header.sectionViewportPosition(section) + header.sectionSize(section) / 2;
        const QPoint at = header.orientation() == Qt::Horizontal
                              ? QPoint(middle, header.height() / 2)
                              : QPoint(header.width() / 2, middle);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
    }

    // Point counts of the two chart lines; zero on both means nothing is drawn.
    qsizetype beforePoints() { return window_.Chart1().beforeSeries().count(); }
    qsizetype afterPoints() { return window_.Chart1().afterSeries().count(); }

    // The text as the grid shows it, which can be a cut form of the analyzer's text, as the
    // long-text test below shows.
    std::string cell(int column, int row) {
        return window_.StringGrid1().cellText(column, row).toStdString();
    }

    // Declared before window_ because members are built in declaration order and destroyed in
    // reverse. The dialogs handed to window_ keep a reference to script_, which must exist before
    // the window and outlive it.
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

// The tests compare these x values with positions() to show that a line is plotted at consecutive
// indices.
std::vector<double> xValues(const QLineSeries& series) {
    std::vector<double> values;
    for (const QPointF& point : series.points()) {
        values.push_back(point.x());
    }
    return values;
}

// The indices 0 to count − 1 as doubles; for example, positions(3) gives {0, 1, 2}.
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
    // Before a load, only the label column has text. Row 0 is the header label and rows 1 to 5 are
    // property names; row 6 stays empty because sample numbers appear there only after a load.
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
    // Setting LOADSCOPE_WINDOW_PNG saves a picture of the start state for inspection; without it,
    // nothing is written.
    if (const char* keep = std::getenv("LOADSCOPE_WINDOW_PNG")) {
        window_.grab().save(QString(keep) + ".start.png");
    }

    // A disabled grid takes no clicks.
    clickCell(1, 1);
    // A click on a disabled grid neither opens a dialog nor reports a message, so both counters
    // keep their start values.
    EXPECT_THAT(script_.messages, IsEmpty());
    EXPECT_EQ(script_.dialogsShown, 0);
}

TEST_F(WindowTest, KeepsItsFixedSizeAndLayout) {
    EXPECT_EQ(window_.geometry(), QRect(190, 112, 592, 462));
    // Minimum and maximum size are equal, so the resize request below leaves the size at 592 ×
    // 462.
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
    // Sample values are printed with four decimals.
    EXPECT_EQ(cell(1, 6), "12.5000");
    EXPECT_EQ(cell(2, 6), "19.0000");
    // Sample rows start at row 6 and are numbered from 1, so row r shows sample r − 5. Row 6 is 1,
    // and the last row, 242, is 237.
    EXPECT_EQ(cell(0, 6), "1");
    EXPECT_EQ(cell(0, 242), "237");
    EXPECT_EQ(cell(1, 242), "");  // the empty set has 20 samples

    // The table shows exactly the analyzer's grid text.
    const GridText& text = window_.analyzer().grid();
    // This cell-for-cell match holds only while no text is longer than the shown limit; the
    // long-text test shows the two differ once a cell is cut.
    for (int column = 0; column < grid.columnCount(); ++column) {
        for (int row = 0; row < grid.rowCount(); ++row) {
            ASSERT_EQ(cell(column, row), text.cell(column, row)) << column << "," << row;
        }
    }
    EXPECT_EQ(beforePoints(), 0);  // nothing drawn until a cell is chosen
}

TEST_F(WindowTest, SelectingAnyCellOfAColumnDrawsBothLinesWithTheShiftedAfterLine) {
    loadThreeSets();
    // The expected kept line is the loaded samples below 90. This assumes samplesWithOutliers puts
    // its three outliers at 90 or above, which leaves the 237 values the analyzer keeps.
    const std::vector<double> loaded = samplesWithOutliers(240, 3);
    std::vector<double> kept;
    std::copy_if(loaded.begin(), loaded.end(), std::back_inserter(kept),
                 [](double value) { return value < 90; });

    clickCell(2, 1);

    ASSERT_THAT(script_.messages, IsEmpty());
    const ui::ChartView& chart = window_.Chart1();
    // The before line plots all 240 samples at x 0 to 239. The after line packs the 237 kept
    // values at x 0 to 236 rather than at their original indices, which is the shift in the test's
    // name.
    EXPECT_EQ(xValues(chart.beforeSeries()), positions(240));
    EXPECT_EQ(yValues(chart.beforeSeries()), loaded);
    EXPECT_EQ(xValues(chart.afterSeries()), positions(237));
    EXPECT_EQ(yValues(chart.afterSeries()), kept);
    // The bottom axis spans the before line's indices, 0 to 239, and the left axis runs from 0 to
    // 100 for this set.
    EXPECT_EQ(chart.bottomAxis().min(), 0);
    EXPECT_EQ(chart.bottomAxis().max(), 239);
    EXPECT_EQ(chart.leftAxis().min(), 0);
    EXPECT_EQ(chart.leftAxis().max(), 100);

    // Another column, then a row far down the first one: the row does not matter.
    clickCell(3, 4);
    // Column 3 holds the 30-sample set, so the before line changes to 30 points.
    EXPECT_EQ(beforePoints(), 30);
    // Selecting row 150, far down column 2, draws the same lines as row 1: only the column picks
    // the set.
    window_.StringGrid1SelectCell(2, 150);
    EXPECT_EQ(yValues(chart.beforeSeries()), loaded);
    EXPECT_EQ(yValues(chart.afterSeries()), kept);
}

TEST_F(WindowTest, KeyboardSelectionDrawsAndLabelCellsDoNot) {
    loadThreeSets();
    clickCell(3, 1);
    ASSERT_EQ(beforePoints(), 30);

    // The left arrow moves the current cell from column 3 to column 2. That keyboard change alone
    // redraws the 240/237-point set.
    QTest::keyClick(window_.StringGrid1().viewport(), Qt::Key_Left);
    EXPECT_EQ(beforePoints(), 240);
    EXPECT_EQ(afterPoints(), 237);

    clickCell(0, 5);
    clickCell(1, 0);
    // Clicks on the label column and the header row leave the last drawing in place rather than
    // clearing it.
    EXPECT_EQ(beforePoints(), 240);  // labels select nothing
    EXPECT_THAT(script_.messages, IsEmpty());
}

TEST_F(WindowTest, ASecondSmallerFileKeepsTheRowsAndTakesItsColumns) {
    loadThreeSets();
    const std::vector<double> two = samplesWithOutliers(8, 0);
    // A one-set file of 8 samples without outliers. The grid drops to two columns, but the row
    // count stays at 243 from the earlier load, matching the analyzer's own grid, so rows are not
    // removed for a smaller file.
    open(write("small.xml", resultsXml({{"Empty CPU test", "Other device", "0", "0", two}})));

    ASSERT_THAT(script_.messages, IsEmpty());
    const ui::ResultsGrid& grid = window_.StringGrid1();
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 243);
    EXPECT_EQ(grid.rowCount(), window_.analyzer().grid().rowCount());
    EXPECT_EQ(cell(1, 1), "Other device");
}

// Both ways of loading nothing: a cancelled dialog, or a path that was never written.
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

    // Either case leaves the grid text and caption as they were and clears the chart, with no
    // message.
    open(GetParam().cancel ? std::nullopt : std::optional(path("missing.xml")));

    EXPECT_THAT(script_.messages, IsEmpty());
    EXPECT_TRUE(window_.StringGrid1().isEnabled());
    EXPECT_EQ(tableText(window_.StringGrid1()), earlier);
    EXPECT_EQ(window_.windowTitle(), caption);
    EXPECT_EQ(beforePoints(), 0);
    EXPECT_EQ(afterPoints(), 0);

    // The grid still shows the earlier sets, but none is in memory.
    clickCell(2, 1);
    // The reported number is the set's index, column − 1. Column 2 gives 1 here, and column 1
    // gives 0 in the cancelled-first-load test below.
    EXPECT_THAT(script_.messages, ElementsAre("List index out of bounds (1)"));
    EXPECT_EQ(beforePoints(), 0);
}

INSTANTIATE_TEST_SUITE_P(Window, EmptiedTest,
                         ::testing::Values(EmptiedCase{"cancel", true},
                                           EmptiedCase{"missing_file", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case writes its content to broken.xml. captionNamesFile is set for the two cases whose
// failure lies in the samples, where the caption already names the new file.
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

    // Exactly one message, the format error. The grid keeps its earlier text and the chart is
    // cleared.
    EXPECT_THAT(script_.messages, ElementsAre(kFormatError));
    EXPECT_TRUE(window_.StringGrid1().isEnabled());
    EXPECT_EQ(tableText(window_.StringGrid1()), earlier);
    EXPECT_EQ(beforePoints(), 0);
    EXPECT_EQ(window_.windowTitle().toStdString(),
              GetParam().captionNamesFile ? std::string(kCaptionWithFile) + "broken.xml"
                                          : caption.toStdString());
}

// Makes one sample of the three sets text that is not a number. Only the last occurrence of that
// exact data element is replaced, so the rest of the document stays as generated.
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
        FailedCase{"no_sample", resultsXml({{"Empty CPU test", "d", "0", "0", {}}}), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Even a cancelled first open enables the grid, with the label column and one empty column.
// Clicking column 1 then reports index 0, because no set is in memory.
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
    // The Exit button hides the window, checked through isVisible.
    QTest::mouseClick(&window_.SpeedButton3(), Qt::LeftButton);
    EXPECT_FALSE(window_.isVisible());
}

// A benchmark's full run: the empty set and all four sound modes, more than the grid shows side
// by side.
std::vector<SetSpec> fiveSets() {
    // Five sets of 40 samples each, without outliers, give columns 1 to 5 and 6 + 40 = 46 rows, so
    // cell (5, 45) is the last one.
    std::vector<SetSpec> sets;
    for (const char* mode : {"Empty CPU test", "DirectSound 2D", "DirectSound 3D software",
                             "DirectSound 3D hardware", "DirectSound 3D + EAX"}) {
        sets.push_back({mode, "Software renderer", "16", "44100", samplesWithOutliers(40, 0)});
    }
    return sets;
}

// The first column and row that the viewport shows whole.
int firstWholeColumn(const ui::ResultsGrid& grid) {
    // columnAt(0) is the column under the viewport's left edge. A negative start means that column
    // is partly scrolled out, so the next one is the first whole column; for example, a column
    // starting at x = −12 yields column + 1.
    int column = grid.columnAt(0);
    return grid.columnViewportPosition(column) < 0 ? column + 1 : column;
}

int firstWholeRow(const ui::ResultsGrid& grid) {
    // The same rule along the rows, from the viewport's top edge.
    int row = grid.rowAt(0);
    return grid.rowViewportPosition(row) < 0 ? row + 1 : row;
}

// Pixels of text strokes and other dark marks.
int darkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(WindowTest, ModeNamesAndRowLabelsStayInViewWhileTheCellsScroll) {
    open(write("five.xml", resultsXml(fiveSets())));
    ASSERT_THAT(script_.messages, IsEmpty());
    ui::ResultsGrid& grid = window_.StringGrid1();
    const QHeaderView& top = *grid.horizontalHeader();
    const QHeaderView& side = *grid.verticalHeader();
    QApplication::processEvents();  // the grid lays out its new rows before the user clicks

    clickCell(5, 45);  // the last cell: scrolls right and down

    const int column = firstWholeColumn(grid);
    const int row = firstWholeRow(grid);
    // Both must lie past the first set column and the first sample row, which proves the click
    // really scrolled the view.
    ASSERT_GT(column, 1);
    ASSERT_GT(row, 6);
    // The cells scroll below the header row and right of the label column, never under them.
    const int frame = grid.frameWidth();
    // The viewport starts one cell width and one cell height inside the frame. That room belongs
    // to the label column and the header row, so the cells cannot scroll beneath them.
    EXPECT_EQ(grid.viewport()->geometry().topLeft(),
              QPoint(frame + ui::kCellWidth, frame + ui::kCellHeight));
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(side.isVisible());
    EXPECT_EQ(top.geometry().top(), frame);
    EXPECT_EQ(side.geometry().left(), frame);
    // Above the first whole column its mode name, left of the first whole row its number.
    const int x = grid.columnViewportPosition(column) + 1;
    const int y = grid.rowViewportPosition(row) + 1;
    EXPECT_EQ(top.logicalIndexAt(x), column);
    EXPECT_EQ(side.logicalIndexAt(y), row);
    EXPECT_EQ(top.model()->headerData(column, Qt::Horizontal).toString().toStdString(),
              cell(column, 0));
    // The side header numbers samples as row − 5, the same rule as the label column's text.
    EXPECT_EQ(side.model()->headerData(row, Qt::Vertical).toString().toStdString(),
              std::to_string(row - 5));

    // Where the header row meets the label column: the dark strokes of "Testing Mode".
    const QImage picture = grid.grab().toImage();
    if (const char* keep = std::getenv("LOADSCOPE_WINDOW_PNG")) {
        picture.save(QString(keep) + ".scrolled-grid.png");
    }
    // The corner where both headers meet must still paint "Testing Mode"; more than 40 dark pixels
    // counts as its text being there after the scroll.
    EXPECT_GT(darkPixels(picture, QRect(frame, frame, ui::kCellWidth, ui::kCellHeight)), 40);
}

TEST_F(WindowTest, TheUserWidensAColumnByItsEdgeInTheHeaderRow) {
    loadThreeSets();
    ui::ResultsGrid& grid = window_.StringGrid1();
    // Column 0 is the label column beside the cells, row 0 the header row above them.
    EXPECT_EQ(grid.verticalHeader()->width(), ui::kCellWidth);
    EXPECT_EQ(grid.horizontalHeader()->height(), ui::kCellHeight);
    for (int column = 1; column < grid.columnCount(); ++column) {
        EXPECT_EQ(grid.columnWidth(column), ui::kCellWidth) << column;
    }
    for (const int row : {1, 6, 242}) {
        EXPECT_EQ(grid.rowHeight(row), ui::kCellHeight) << row;
    }

    // "DirectSound 3D software" in column 3: drag its right edge 80 pixels further.
    QWidget& header = *grid.horizontalHeader()->viewport();
    // The last pixel of column 3 in the header viewport is where a press starts a resize. The move
    // happens in two steps of 40, so the drag passes through an intermediate position.
    const int edge = grid.columnViewportPosition(3) + grid.columnWidth(3) - 1;
    const int middle = ui::kCellHeight / 2;
    QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(edge, middle));
    QTest::mouseMove(&header, QPoint(edge + 40, middle));
    QTest::mouseMove(&header, QPoint(edge + 80, middle));
    QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(edge + 80, middle));

    // Only column 3 grows, by exactly the 80 dragged pixels; its neighbour keeps kCellWidth.
    EXPECT_EQ(grid.columnWidth(3), ui::kCellWidth + 80);
    EXPECT_EQ(grid.columnWidth(2), ui::kCellWidth);
    EXPECT_THAT(script_.messages, IsEmpty());
    EXPECT_EQ(beforePoints(), 0);  // the header row draws nothing
}

TEST_F(WindowTest, TheHeaderRowAndSixRowsStayWholeBesideTheHorizontalScrollBar) {
    open(write("five.xml", resultsXml(fiveSets())));
    ui::ResultsGrid& grid = window_.StringGrid1();
    QApplication::processEvents();  // the grid lays out its new columns and scroll bars

    ASSERT_TRUE(grid.horizontalScrollBar()->isVisible());  // five sets do not fit side by side
    const QRect cells = grid.viewport()->geometry();
    // The viewport must hold at least kRowsInView whole cell rows.
    EXPECT_GE(cells.height(), ui::kRowsInView * ui::kCellHeight);
    // The cells start with sample row 1 and set column 1: row 0 and column 0 are the headers.
    EXPECT_EQ(grid.rowViewportPosition(1), 0);
    EXPECT_EQ(grid.columnViewportPosition(1), 0);
    // Rows 1 to 6 fit whole: row 6 ends at or above the viewport's bottom.
    EXPECT_LE(grid.rowViewportPosition(6) + ui::kCellHeight, cells.height());
    const QScrollBar& bar = *grid.horizontalScrollBar();
    // The bar's top in grid coordinates. Comparing it with the viewport's bottom shows there is no
    // overlap, and comparing its bottom with the grid's height shows the bar lies fully inside the
    // grid.
    const int barTop = bar.mapTo(&grid, QPoint(0, 0)).y();
    EXPECT_GT(bar.height(), 0);
    EXPECT_GE(barTop, cells.bottom() + 1);  // below the sixth row, not over it
    EXPECT_LE(barTop + bar.height(), grid.height());

    // Three sets fit: no horizontal bar, and the room goes to the rows.
    loadThreeSets();
    QApplication::processEvents();
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
    EXPECT_EQ(grid.rowViewportPosition(1), 0);
    EXPECT_EQ(grid.columnViewportPosition(1), 0);
}

TEST_F(WindowTest, ACellShowsTheStartOfALongTextAndTheAnalyzerKeepsItWhole) {
    const std::string device(1'000'000, 'D');
    const std::string mode = "DirectSound 2D " + std::string(100'000, 'M');
    std::vector<SetSpec> sets = threeSets();
    // A device of 1,000,000 characters and a mode name with 100,000 extra characters go into set
    // 2, shown in column 2.
    sets[1].device = device;
    sets[1].mode = mode;
    open(write("long.xml", resultsXml(sets)));
    ASSERT_THAT(script_.messages, IsEmpty());
    const ui::ResultsGrid& grid = window_.StringGrid1();

    const std::string cut = ui::kCutTextMark;
    // The grid shows kShownCharacters characters followed by kCutTextMark, and the header row
    // shows the same cut mode name, while the analyzer keeps both texts whole.
    EXPECT_EQ(cell(2, 1), std::string(ui::kShownCharacters, 'D') + cut);
    EXPECT_EQ(cell(2, 0), mode.substr(0, ui::kShownCharacters) + cut);
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString().toStdString(), cell(2, 0));
    EXPECT_EQ(cell(3, 1), "Software renderer");
    EXPECT_EQ(window_.analyzer().grid().cell(2, 1), device);
    EXPECT_EQ(window_.analyzer().grid().cell(2, 0), mode);
    // Painting the whole window with these texts must finish and yield a picture.
    EXPECT_FALSE(window_.grab().isNull());  // paints the cut texts
}

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, CutsLongTextsAfterTheShownCharacters) {
    EXPECT_EQ(ui::shownText(GetParam().text).toStdString(), GetParam().shown);
}

// Repeats piece count times; for example, times(3, "ab") gives "ababab".
std::string times(std::size_t count, const std::string& piece) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

const std::size_t kShown = ui::kShownCharacters;
const std::string kCut = ui::kCutTextMark;
const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units

// Lengths count UTF-16 units, not bytes, so kShown two-byte characters still fit. Also, kShown − 2
// letters plus the two-unit face make exactly kShown units and stay uncut. By contrast, kShown − 1
// letters plus the face plus "b" exceed the limit, and since the cut would split the face's pair,
// the face is dropped whole and only the letters precede the mark.
INSTANTIATE_TEST_SUITE_P(
    Grid, ShownTextTest,
    ::testing::Values(
        ShownCase{"empty", "", ""}, ShownCase{"short", "Software renderer", "Software renderer"},
        ShownCase{"just_fits", times(kShown, "a"), times(kShown, "a")},
        ShownCase{"one_more", times(kShown + 1, "a"), times(kShown, "a") + kCut},
        ShownCase{"characters_not_bytes", times(kShown, "\xC3\xA9"), times(kShown, "\xC3\xA9")},
        ShownCase{"two_byte_characters", times(kShown + 9, "\xC3\xA9"),
                  times(kShown, "\xC3\xA9") + kCut},
        ShownCase{"pair_ends_at_the_cut", times(kShown - 2, "a") + kFace,
                  times(kShown - 2, "a") + kFace},
        ShownCase{"pair_across_the_cut", times(kShown - 1, "a") + kFace + "b",
                  times(kShown - 1, "a") + kCut},
        ShownCase{"megabytes", std::string(5'000'000, 'D'), times(kShown, "D") + kCut}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts pixels that equal the colour exactly, inside an inclusive rectangle, so blended edge
// pixels are not counted.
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

    // The picture is the whole window at its fixed size, so window coordinates index it directly.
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
    // At least 200 pixels each of pure green and of white inside the chart rectangle show that
    // both lines are drawn.
    EXPECT_GT(countPixels(picture, chart, QColor(0, 255, 0)), 200);
    EXPECT_GT(countPixels(picture, chart, Qt::white), 200);
    // The legend's ground.
    EXPECT_GT(countPixels(picture, chart, QColor(173, 173, 173)), 500);
}

}  // namespace
}  // namespace loadscope::testing
