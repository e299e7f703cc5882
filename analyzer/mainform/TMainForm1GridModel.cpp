/*
 * Holds the analyzer's grid text for the table view as one vector of shown strings per column.
 * showText refills it whole inside a model reset. Each cell is cut by shownText before it is
 * stored, so painting never lays out a long text. data and headerData both read through cell,
 * which answers an empty string outside the grid. Row 0 and column 0 are offered a second time as
 * header sections, and flags keeps those label cells from being selected.
 */
#include "mainform/TMainForm1GridModel.h"

#include <algorithm>
#include <string_view>

#include "mainform/UiTexts.h"

namespace loadscope::ui {

namespace {

// No character takes more than four bytes in UTF-8: decoding this much of a text gives more
// than kShownCharacters characters whenever the text is longer, without decoding megabytes.
constexpr std::size_t kDecodedBytes = 4 * kShownCharacters + 4;

bool isLabelCell(int column, int row) {
    return column == 0 || row == 0;
}

}  // namespace

// Decodes at most kDecodedBytes (4 × 256 + 4 = 1028) bytes. A 300-byte ASCII text decodes whole to
// 300 units, which is more than 256, so it is cut to 256 units and the mark is appended.
QString shownText(const std::string& text) {
    const std::string_view head = std::string_view(text).substr(0, kDecodedBytes);
    QString shown = QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
    // The text is returned unchanged only when the whole of it was decoded and it fits in
    // kShownCharacters UTF-16 units.
    if (shown.size() <= kShownCharacters && head.size() == text.size()) {
        return shown;
    }
    qsizetype kept = std::min(shown.size(), kShownCharacters);
    // If unit 255 is the first half of a pair whose second half is unit 256, keeping 256 units
    // would split the pair, so only 255 are kept before the mark.
    if (kept > 0 && shown.at(kept - 1).isHighSurrogate()) {
        --kept;  // half a character would show as a replacement mark
    }
    shown.truncate(kept);
    return shown + QString::fromUtf8(kCutTextMark);
}

void GridModel::showText(const GridText& text) {
    // Bracketing the refill with a reset makes attached views drop their old indexes and read the
    // new row and column counts.
    beginResetModel();
    rows_ = text.rowCount();
    // assign replaces every old column, so no cell from an earlier text survives a text with fewer
    // columns.
    columns_.assign(static_cast<std::size_t>(text.columnCount()), {});
    for (int column = 0; column < text.columnCount(); ++column) {
        auto& cells = columns_[static_cast<std::size_t>(column)];
        cells.reserve(static_cast<std::size_t>(rows_));
        for (int row = 0; row < rows_; ++row) {
            cells.push_back(shownText(text.cell(column, row)));
        }
    }
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A table has only top-level cells; a valid parent gets 0 rows so a view never descends into a
    // cell.
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const QString& GridModel::cell(int column, int row) const {
    // cell returns a reference, so the answer for an index outside the grid needs an object that
    // outlives the call.
    static const QString none;
    if (column < 0 || column >= columnCount() || row < 0 || row >= rows_) {
        return none;
    }
    return columns_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    return cell(index.column(), index.row());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    // For example, horizontal section 3 shows cell(3, 0) and vertical section 2 shows cell(0, 2).
    return orientation == Qt::Horizontal ? cell(section, 0) : cell(0, section);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Label cells stay enabled so they still draw normally, but only the other cells can be
    // selected.
    return isLabelCell(index.column(), index.row()) ? Qt::ItemIsEnabled
                                                    : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace loadscope::ui
