/*
 * Shows comparison rows as a flat table with a fixed set of columns and a tick box in the File
 * column. text gives each column's display string and sortValue the raw value used for sorting;
 * data routes the roles between them. Ticks live in ticked_, parallel to rows_, and all start set.
 * They change only through setTicked, which signals both the cell and tickedChanged. tickedRows
 * copies out the ticked rows in model order.
 */
#include "scaling/CompareTableModel.h"

#include <QFile>
#include <filesystem>
#include <iterator>

#include "core/Analyzer.h"
#include "scaling/CompareTexts.h"

namespace loadscope::ui {

namespace {

// headerData indexes kCompareHeaders by section, so it must hold exactly one text per column.
static_assert(std::size(kCompareHeaders) == CompareTableModel::ColumnCount);

QString fromPath(const std::string& path) {
    // decodeName reads the path's bytes in the file system's encoding rather than assuming UTF-8.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString fileName(const std::string& path) {
    return fromPath(std::filesystem::path(path).filename().string());
}

// Numbers with 4 decimals, as the analyzer's grid prints them.
QString number(double value) {
    return QString::fromStdString(gridNumber(value));
}

bool isNumeric(int column) {
    // Every column from Sources onward is treated as numeric and aligned right, so numeric columns
    // must follow the text ones in the column order.
    return column >= CompareTableModel::Sources;
}

}  // namespace

CompareTableModel::CompareTableModel(std::vector<compare::CompareRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), ticked_(rows_.size(), true) {}

int CompareTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CompareTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CompareTableModel::text(const compare::CompareRow& row, int column) const {
    switch (column) {
        case File:
            return fileName(row.file);
        case Cpu:
            return QString::fromStdString(row.cpu);
        case Device:
            return QString::fromStdString(row.device);
        case Mode:
            return QString::fromStdString(row.mode);
        case Sources:
            return QString::number(row.sources);
        case SampleRate:
            return QString::number(row.sampleRate);
        case SamplesRead:
            return QString::number(row.samplesRead);
        case SamplesRemoved:
            return QString::number(row.samplesRemoved);
        case Mean:
            return number(row.mean);
        case StandardDeviation:
            return number(row.standardDeviation);
        case Net:
            // A row without a net value shows an empty cell rather than a number.
            return row.net ? number(*row.net) : QString();
        default:
            return {};
    }
}

// Numeric columns sort by their raw values, so 10 sorts after 9 rather than before it as text
// would. A missing net gives an invalid QVariant, and the text columns sort by their shown text.
QVariant CompareTableModel::sortValue(const compare::CompareRow& row, int column) const {
    switch (column) {
        case Sources:
            return row.sources;
        case SampleRate:
            return row.sampleRate;
        case SamplesRead:
            return row.samplesRead;
        case SamplesRemoved:
            return row.samplesRemoved;
        case Mean:
            return row.mean;
        case StandardDeviation:
            return row.standardDeviation;
        case Net:
            return row.net ? QVariant(*row.net) : QVariant();
        default:
            return text(row, column);
    }
}

QVariant CompareTableModel::data(const QModelIndex& index, int role) const {
    // Rejects rows past the end before row() is asked for one.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const compare::CompareRow& shown = row(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return text(shown, column);
        case kSortRole:
            return sortValue(shown, column);
        case Qt::ToolTipRole:
            // The File cell shows only the file name, while its tool tip gives the full path.
            return column == File ? fromPath(shown.file) : text(shown, column);
        case Qt::CheckStateRole:
            if (column != File) return {};
            // Only the File column carries a check state; every other column answers no value for
            // this role.
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
        default:
            return {};
    }
}

QVariant CompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return QString(kCompareHeaders[section]);
    if (role == Qt::ToolTipRole && section == File) return QString(kFileToolTip);
    return {};
}

Qt::ItemFlags CompareTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == File ? shown | Qt::ItemIsUserCheckable : shown;
}

bool CompareTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the File column's check state can change; every other edit is refused with false.
    if (!index.isValid() || index.column() != File || role != Qt::CheckStateRole) return false;
    // A partially checked value is not Qt::Checked, so it counts as unticked.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void CompareTableModel::setTicked(int row, bool ticked) {
    // Setting the current state again emits nothing, so listeners hear only real changes.
    if (isTicked(row) == ticked) return;
    ticked_.at(static_cast<size_t>(row)) = ticked;
    const QModelIndex cell = index(row, File);
    // dataChanged names only the check role, telling views that just the tick changed.
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit tickedChanged();
}

std::vector<compare::CompareRow> CompareTableModel::tickedRows() const {
    std::vector<compare::CompareRow> ticked;
    // Rows are copied out in model order, whatever order a view shows them in.
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (ticked_[i]) ticked.push_back(rows_[i]);
    }
    return ticked;
}

}  // namespace loadscope::ui
