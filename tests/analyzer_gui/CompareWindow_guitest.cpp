// The comparison window on the offscreen platform: rows ticked and unticked redraw the chart,
// a header click sorts numbers as numbers, the table and the chart save whole or not at all,
// and a start-up with broken files among good ones says which and why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QXYSeries>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "../support/SmallFileSystem.h"
#include "../support/WriteTargets.h"
#include "TempDirTest.h"
#include "compare/Compare.h"
#include "compare/TableFormat.h"
#include "scaling/CompareStartup.h"
#include "scaling/CompareTableModel.h"
#include "scaling/CompareWindow.h"
#include "support/ResultsXml.h"

namespace loadscope::testing {
namespace {

using loadprobe::testing::SmallFileSystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ui::CompareTableModel;

struct CompareScript {
    std::deque<std::optional<std::string>> files;  // empty entry: cancelled
    std::vector<std::string> messages;
    std::vector<std::string> details;  // of each box, empty when it has none
};

class ScriptedCompareDialogs final : public ui::CompareDialogs {
public:
    explicit ScriptedCompareDialogs(CompareScript& script) : script_(script) {}

    std::optional<std::string> chooseSaveFile(QWidget&, const ui::SaveTarget&) override {
        if (script_.files.empty()) return std::nullopt;
        auto file = script_.files.front();
        script_.files.pop_front();
        return file;
    }
    void messageBox(QWidget*, const std::string& text, const std::string& details) override {
        script_.messages.push_back(text);
        script_.details.push_back(details);
    }

private:
    CompareScript& script_;
};

// 240 samples alternating one below and one above the mean: nothing is rejected.
std::vector<double> steadyAround(double mean) {
    std::vector<double> samples;
    for (int k = 0; k < 240; ++k) samples.push_back(k % 2 == 0 ? mean - 1.0 : mean + 1.0);
    return samples;
}

// One batch pass: the idle set at 5 % and a 2D set at `mean` with `sources` sources.
std::string passXml(int sources, double mean) {
    return resultsXml({{"Empty CPU test", "Software renderer", "0", "0", steadyAround(5.0)},
                       {"DirectSound 2D", "Software renderer", std::to_string(sources), "44100",
                        steadyAround(mean)}});
}

struct Pass {
    const char* name;
    int sources;
    double mean;
};
// As text "9.0000" sorts after "45.0000"; as numbers it comes first.
constexpr Pass kPasses[] = {
    {"pass8.xml", 8, 30.0}, {"pass16.xml", 16, 45.0}, {"pass32.xml", 32, 9.0}};

std::vector<QPointF> pointsDrawn(ui::ScalingChartView& chart) {
    std::vector<QPointF> points;
    for (QAbstractSeries* series : chart.chart()->series()) {
        if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            for (const QPointF& point : xy->points()) points.push_back(point);
        }
    }
    return points;
}

bool drawsPoint(ui::ScalingChartView& chart, double sources, double load) {
    for (const QPointF& point : pointsDrawn(chart)) {
        if (qFuzzyCompare(point.x(), sources) && qFuzzyCompare(point.y(), load)) return true;
    }
    return false;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CompareWindowTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const Pass& pass : kPasses) {
            files_.push_back(write(pass.name, passXml(pass.sources, pass.mean)));
        }
        std::vector<compare::CompareRow> rows;
        for (const std::string& file : files_) {
            for (auto& row : compare::readCompareRows(file, [](const std::string&) {})) {
                rows.push_back(std::move(row));
            }
        }
        window_.emplace(std::move(rows), std::make_unique<ScriptedCompareDialogs>(script_));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    }

    QTableView& table() { return window_->table(); }

    // The row of the view that shows the 2D set of the file with this many sources.
    int viewRowOf(int sources) {
        const QAbstractItemModel& shown = *table().model();
        for (int row = 0; row < shown.rowCount(); ++row) {
            if (shown.index(row, CompareTableModel::Sources).data().toInt() == sources) return row;
        }
        ADD_FAILURE() << "no row with " << sources << " sources";
        return 0;
    }

    // A click on the row's check box, where the style draws it.
    void clickCheckBox(int viewRow) {
        const QModelIndex cell = table().model()->index(viewRow, CompareTableModel::File);
        QStyleOptionViewItem option;
        option.initFrom(table().viewport());
        option.rect = table().visualRect(cell);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            table().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, box.center());
    }

    void clickHeader(int column) {
        QHeaderView& header = *table().horizontalHeader();
        const QPoint at(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                        header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
    }

    std::vector<std::string> column(int column) {
        std::vector<std::string> texts;
        const QAbstractItemModel& shown = *table().model();
        for (int row = 0; row < shown.rowCount(); ++row) {
            texts.push_back(shown.index(row, column).data().toString().toStdString());
        }
        return texts;
    }

    std::string csvOf(const std::vector<compare::CompareRow>& rows) {
        std::ostringstream csv;
        compare::writeTable(csv, compare::TableFormat::Csv, rows);
        return csv.str();
    }

    std::vector<std::string> files_;
    CompareScript script_;
    std::optional<ui::CompareWindow> window_;
};

TEST_F(CompareWindowTest, TickingARowTakesItsPointOutOfTheChartAndBack) {
    ui::ScalingChartView& chart = window_->chart();
    ASSERT_TRUE(drawsPoint(chart, 16, 45.0));
    ASSERT_TRUE(drawsPoint(chart, 8, 30.0));

    clickCheckBox(viewRowOf(16));
    EXPECT_FALSE(window_->model().isTicked(3));
    EXPECT_FALSE(drawsPoint(chart, 16, 45.0)) << "the unticked row is still drawn";
    EXPECT_TRUE(drawsPoint(chart, 8, 30.0));
    EXPECT_TRUE(drawsPoint(chart, 32, 9.0));

    // The net load: each mean less its own file's idle 5 %.
    window_->netLoadBox().click();
    EXPECT_EQ(window_->loadAxis(), ui::LoadAxis::Net);
    EXPECT_TRUE(drawsPoint(chart, 8, 25.0));
    EXPECT_FALSE(drawsPoint(chart, 8, 30.0));
    EXPECT_FALSE(drawsPoint(chart, 16, 40.0));

    clickCheckBox(viewRowOf(16));
    EXPECT_TRUE(drawsPoint(chart, 16, 40.0));

    // Every row unticked: nothing left to draw.
    for (int row = 0; row < window_->model().rowCount(); ++row) {
        window_->model().setTicked(row, false);
    }
    EXPECT_TRUE(pointsDrawn(chart).empty());
}

TEST_F(CompareWindowTest, AHeaderClickSortsNumbersAsNumbersAndAThirdRestoresTheFileOrder) {
    const std::vector<std::string> asRead = column(CompareTableModel::Mean);
    EXPECT_THAT(asRead, ElementsAre("5.0000", "30.0000", "5.0000", "45.0000", "5.0000", "9.0000"));

    clickHeader(CompareTableModel::Mean);
    EXPECT_THAT(column(CompareTableModel::Mean),
                ElementsAre("5.0000", "5.0000", "5.0000", "9.0000", "30.0000", "45.0000"));
    clickHeader(CompareTableModel::Mean);
    EXPECT_THAT(column(CompareTableModel::Mean),
                ElementsAre("45.0000", "30.0000", "9.0000", "5.0000", "5.0000", "5.0000"));
    clickHeader(CompareTableModel::Mean);
    EXPECT_EQ(column(CompareTableModel::Mean), asRead);

    // The idle sets have no net load: they sort after every number.
    clickHeader(CompareTableModel::Net);
    EXPECT_THAT(column(CompareTableModel::Net),
                ElementsAre("4.0000", "25.0000", "40.0000", "", "", ""));
}

TEST_F(CompareWindowTest, SaveTableWritesTheTickedRowsAsCsvInTheTablesOrder) {
    clickHeader(CompareTableModel::Mean);
    clickHeader(CompareTableModel::Mean);  // descending: 45, 30, 9, then the idle sets
    clickCheckBox(viewRowOf(8));
    CompareTableModel& model = window_->model();
    model.setTicked(2, false);  // the idle set of the 16 sources

    // Rows as read: idle 8, 2D 8, idle 16, 2D 16, idle 32, 2D 32. The sort is stable: the
    // idle sets, all at 5 %, stay in the order they were read.
    const std::vector<compare::CompareRow> expected = {model.row(3), model.row(5), model.row(0),
                                                       model.row(4)};
    const std::string saved = path("table.csv");
    script_.files.push_back(saved);
    window_->saveTableButton().click();
    EXPECT_TRUE(script_.messages.empty()) << script_.messages.front();
    const std::string csv = readFile(saved);
    EXPECT_THAT(csv, StartsWith("file,cpu,device,mode,sources,sample_rate,samples_read,"
                                "samples_removed,mean,standard_deviation,net"));
    EXPECT_EQ(csv, csvOf(expected));

    // A cancelled dialog writes nothing and says nothing.
    window_->saveChartButton().click();
    EXPECT_TRUE(script_.messages.empty());
}

TEST_F(CompareWindowTest, SaveChartWritesThePictureAsShown) {
    const std::string saved = path("chart.png");
    script_.files.push_back(saved);
    window_->saveChartButton().click();
    ASSERT_TRUE(script_.messages.empty()) << script_.messages.front();
    const QImage picture(QString::fromStdString(saved), "PNG");
    EXPECT_EQ(picture.size(), window_->chart().size());
}

// Saving onto a full or read-only file system: a box with the file and the reason, and
// nothing under the name or beside it.
struct FailedSave {
    SmallFileSystem::Kind kind;
    bool chart;
    const char* reason;
};

class CompareWindowFailedSave : public CompareWindowTest,
                                public ::testing::WithParamInterface<FailedSave> {};

TEST_P(CompareWindowFailedSave, ReportsWhyAndLeavesNoFile) {
    const FailedSave c = GetParam();
    SmallFileSystem disk(path("mount"), c.kind);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string target = (disk.path() / (c.chart ? "chart.png" : "table.csv")).string();
    script_.files.push_back(target);

    (c.chart ? window_->saveChartButton() : window_->saveTableButton()).click();

    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_THAT(script_.messages.front(), StartsWith("Cannot save " + target + ": "));
    EXPECT_THAT(script_.messages.front(), HasSubstr(c.reason));
    EXPECT_TRUE(disk.files().empty()) << disk.files().front();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CompareWindowFailedSave,
    ::testing::Values(FailedSave{SmallFileSystem::Kind::Full, false, "No space left on device"},
                      FailedSave{SmallFileSystem::Kind::Full, true, "No space left on device"},
                      FailedSave{SmallFileSystem::Kind::ReadOnly, false, "Read-only file system"},
                      FailedSave{SmallFileSystem::Kind::ReadOnly, true, "Read-only file system"}));

// The window's saves follow the rule every file the programs write follows: a device node, a
// FIFO and what a link names are written into and stay what they were; a FIFO nobody reads, or
// whose reader stopped, gives a box with the reason, after a bounded wait at most.
TEST_F(CompareWindowTest, SavesWriteIntoDevicesFifosAndLinksWithoutReplacingThem) {
    using loadprobe::testing::FifoReader;
    const std::string device = path("device");
    const std::string made = loadprobe::testing::makeNullDevice(device);
    if (!made.empty()) GTEST_SKIP() << made;
    const std::string link = path("to-device");
    std::filesystem::create_symlink(device, link);
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    enum class Reader { None, Reading, Stalled };
    struct Case {
        const char* name;
        std::string target;
        Reader reader;
        const char* reason;  // null when saved
    };
    const Case cases[] = {
        {"the device", device, Reader::None, nullptr},
        {"a link to the device", link, Reader::None, nullptr},
        {"a FIFO with a reader", fifo, Reader::Reading, nullptr},
        {"a FIFO without a reader", fifo, Reader::None, "No such device or address"},
        {"a FIFO whose reader stopped", fifo, Reader::Stalled, "The reader stopped reading"},
    };
    for (const bool chart : {false, true}) {
        for (const Case& c : cases) {
            // A table is smaller than the one page a stalled reader's pipe holds.
            if (c.reader == Reader::Stalled && !chart) continue;
            SCOPED_TRACE(std::string(chart ? "chart into " : "table into ") + c.name);
            std::optional<FifoReader> reader;
            if (c.reader != Reader::None) {
                reader.emplace(fifo, c.reader == Reader::Stalled ? FifoReader::Kind::Stalled
                                                                 : FifoReader::Kind::Reading);
                ASSERT_TRUE(reader->open());
            }
            script_.files.push_back(c.target);
            (chart ? window_->saveChartButton() : window_->saveTableButton()).click();
            if (c.reason == nullptr) {
                EXPECT_TRUE(script_.messages.empty()) << script_.messages.front();
            } else {
                ASSERT_EQ(script_.messages.size(), 1u);
                EXPECT_THAT(script_.messages.front(), HasSubstr(c.reason));
            }
            if (c.reader == Reader::Reading) {
                EXPECT_THAT(reader->bytes(), StartsWith(chart ? "\x89PNG" : "file,cpu,"));
            }
            script_.messages.clear();
            EXPECT_TRUE(loadprobe::testing::isCharacterDevice(device));
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        }
    }
}

// loadscope --compare's start-up: files that fail and the analysis's messages in one box, the
// rest shown; nothing shown and nothing returned when no file could be read.
class CompareStartupTest : public TempDirTest {
protected:
    std::unique_ptr<ui::CompareWindow> open(const std::vector<std::string>& paths) {
        return ui::openComparison(paths, std::make_unique<ScriptedCompareDialogs>(script_), err_);
    }

    CompareScript script_;
    std::ostringstream err_;
};

TEST_F(CompareStartupTest, BrokenFilesAndFailedRejectionsAreListedAndTheRestIsShown) {
    // 11 of 100 samples far above the rest: the rejection gives up on the set.
    std::vector<double> failing(100, 0.5);
    for (int k = 0; k < 11; ++k) failing[static_cast<size_t>(k * 9)] = 5.0;
    const std::string good = write("good.xml", passXml(16, 45.0));
    const std::string noisy =
        write("noisy.xml", resultsXml({{"DirectSound 2D", "Card", "16", "44100", failing}}));
    const std::string broken = write("broken.xml", "<TestResults><Version>");
    const std::string missing = path("missing.xml");

    const auto window = open({broken, good, missing, noisy});

    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Vestrel 3DSound: Data Analyzer - Compare");
    EXPECT_EQ(window->model().rowCount(), 3);  // good's two sets and noisy's one
    ASSERT_EQ(script_.messages.size(), 1u);
    const std::string& box = script_.messages.front();
    EXPECT_THAT(box, HasSubstr("\n" + broken + ": "));
    EXPECT_THAT(box, HasSubstr("\n" + missing + ": no such file"));
    EXPECT_THAT(box, HasSubstr("\n" + noisy +
                               ": Test Failed. Too many random data in : DirectSound 2D - 11 "
                               "in compare of limit 100"));
    EXPECT_THAT(box, ::testing::Not(HasSubstr(good)));
    EXPECT_THAT(err_.str(), HasSubstr("loadscope: " + broken + ": "));
}

TEST_F(CompareStartupTest, NoReadableFileSaysSoAndOpensNoWindow) {
    const std::string broken = write("broken.xml", "not xml at all");
    const auto window = open({broken, path("missing.xml")});
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_THAT(script_.messages.front(), HasSubstr(broken + ": "));
    EXPECT_THAT(script_.messages.front(),
                ::testing::EndsWith("\nNone of the files could be read."));
    EXPECT_THAT(err_.str(), HasSubstr("loadscope: None of the files could be read.\n"));
}

TEST_F(CompareStartupTest, ManyBrokenFilesFitTheBoxAndAreAllInItsDetails) {
    std::vector<std::string> paths = {write("good.xml", passXml(8, 30.0))};
    for (int i = 0; i < 25; ++i) paths.push_back(path("missing" + std::to_string(i) + ".xml"));

    const auto window = open(paths);

    ASSERT_NE(window, nullptr);
    ASSERT_EQ(script_.messages.size(), 1u);
    const std::string& box = script_.messages.front();
    EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 21) << box;  // heading, 20 files, the rest
    EXPECT_THAT(box, HasSubstr(paths[20] + ": no such file\n"));
    EXPECT_THAT(box, ::testing::EndsWith("\n\u2026 and more: 5"));
    EXPECT_THAT(script_.details.front(), HasSubstr(paths[25] + ": no such file\n"));
    const std::string err = err_.str();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 25);
}

}  // namespace
}  // namespace loadscope::testing
