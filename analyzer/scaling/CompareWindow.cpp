#include "scaling/CompareWindow.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <sstream>

#include "compare/TableFormat.h"
#include "scaling/CompareSave.h"
#include "scaling/CompareTexts.h"

namespace loadscope::ui {

namespace {

constexpr int kWindowWidth = 1010;
constexpr int kWindowHeight = 700;
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 480;
constexpr int kTableHeight = 230;
constexpr int kChartHeight = 420;
// Long file, CPU and device names are cut in the middle to this, so that the figures fit
// beside them; their tool tips show them whole.
constexpr int kWidestName = 125;

const SaveTarget kTableTarget{kSaveTableTitle, kCsvFilter, kCsvSuffix};
const SaveTarget kChartTarget{kSaveChartTitle, kPngFilter, kPngSuffix};

QByteArray csvOf(const std::vector<compare::CompareRow>& rows) {
    std::ostringstream csv;
    compare::writeTable(csv, compare::TableFormat::Csv, rows);
    return QByteArray::fromStdString(csv.str());
}

}  // namespace

CompareWindow::CompareWindow(std::vector<compare::CompareRow> rows,
                             std::unique_ptr<CompareDialogs> dialogs)
    : dialogs_(std::move(dialogs)),
      model_(std::move(rows)),
      splitter_(Qt::Vertical, this),
      table_(&splitter_),
      chart_(&splitter_),
      netLoad_(kNetLoadBox, this),
      saveTable_(kSaveTableButton, this),
      saveChart_(kSaveChartButton, this),
      layout_(this) {
    setWindowTitle(kCompareCaption);
    setUpTable();
    placeChildren();
    netLoad_.setToolTip(kNetLoadToolTip);

    connect(&model_, &CompareTableModel::tickedChanged, this, [this] { redrawChart(); });
    connect(&netLoad_, &QCheckBox::toggled, this, [this] { redrawChart(); });
    connect(&saveTable_, &QPushButton::clicked, this, [this] { saveTable(); });
    connect(&saveChart_, &QPushButton::clicked, this, [this] { saveChart(); });
    redrawChart();
}

void CompareWindow::setUpTable() {
    sorted_.setSourceModel(&model_);
    sorted_.setSortRole(CompareTableModel::kSortRole);
    table_.setModel(&sorted_);
    table_.setSelectionBehavior(QAbstractItemView::SelectRows);
    table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_.setAlternatingRowColors(true);
    table_.setWordWrap(false);
    table_.setTextElideMode(Qt::ElideMiddle);
    table_.verticalHeader()->hide();
    table_.horizontalHeader()->setStretchLastSection(true);
    fitColumns();
    // The rows stay in the order they were read until a header is clicked; a third click on
    // the same header brings that order back.
    QHeaderView& header = *table_.horizontalHeader();
    header.setSortIndicatorClearable(true);
    header.setSortIndicator(-1, Qt::AscendingOrder);
    table_.setSortingEnabled(true);
    connect(&header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder) { makeRoomForSortArrow(column); });
}

// The sorted column's header shows an arrow beside its text: that column alone gets the room,
// so the rest of the table keeps fitting the window.
void CompareWindow::makeRoomForSortArrow(int column) {
    const int room = table_.style()->pixelMetric(QStyle::PM_HeaderMarkSize) +
                     2 * table_.style()->pixelMetric(QStyle::PM_HeaderMargin);
    if (arrowColumn_ >= 0) {
        table_.setColumnWidth(arrowColumn_, table_.columnWidth(arrowColumn_) - room);
    }
    if (column >= 0) table_.setColumnWidth(column, table_.columnWidth(column) + room);
    arrowColumn_ = column;
}

// As wide as the cells and the header's text, the names no wider than kWidestName. Done before
// the sort arrows are on: the header would make every column wider by room for an arrow that
// only the sorted column shows (makeRoomForSortArrow).
void CompareWindow::fitColumns() {
    table_.resizeColumnsToContents();
    for (int column = 0; column < CompareTableModel::Mode; ++column) {
        table_.setColumnWidth(column, std::min(table_.columnWidth(column), kWidestName));
    }
}

void CompareWindow::placeChildren() {
    splitter_.addWidget(&table_);
    splitter_.addWidget(&chart_);
    splitter_.setChildrenCollapsible(false);
    splitter_.setStretchFactor(0, 1);
    splitter_.setStretchFactor(1, 2);
    splitter_.setSizes({kTableHeight, kChartHeight});

    buttons_.addWidget(&netLoad_);
    buttons_.addStretch();
    buttons_.addWidget(&saveTable_);
    buttons_.addWidget(&saveChart_);
    layout_.addWidget(&splitter_, 1);
    layout_.addLayout(&buttons_);

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kWindowWidth, kWindowHeight);
}

LoadAxis CompareWindow::loadAxis() const {
    return netLoad_.isChecked() ? LoadAxis::Net : LoadAxis::Total;
}

void CompareWindow::redrawChart() {
    chart_.showRows(model_.tickedRows(), loadAxis());
}

std::vector<compare::CompareRow> CompareWindow::tickedRowsInTableOrder() const {
    std::vector<compare::CompareRow> rows;
    for (int shown = 0; shown < sorted_.rowCount(); ++shown) {
        const int row = sorted_.mapToSource(sorted_.index(shown, 0)).row();
        if (model_.isTicked(row)) rows.push_back(model_.row(row));
    }
    return rows;
}

void CompareWindow::saveTable() {
    const std::optional<std::string> path = dialogs_->chooseSaveFile(*this, kTableTarget);
    if (path) writeOut(*path, csvOf(tickedRowsInTableOrder()));
}

void CompareWindow::saveChart() {
    const std::optional<std::string> path = dialogs_->chooseSaveFile(*this, kChartTarget);
    if (!path) return;
    const QByteArray png = pngBytes(chart_.grab().toImage());
    if (png.isEmpty()) {
        reportUnsaved(*path, kCannotEncodePicture);
        return;
    }
    writeOut(*path, png);
}

void CompareWindow::writeOut(const std::string& path, const QByteArray& bytes) {
    if (const auto reason = saveWhole(path, bytes)) reportUnsaved(path, *reason);
}

void CompareWindow::reportUnsaved(const std::string& path, const std::string& reason) {
    dialogs_->messageBox(this, kCannotSave + path + ": " + reason);
}

}  // namespace loadscope::ui
