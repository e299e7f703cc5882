#pragma once

// The grid's text as the table shows it: every cell of the analyzer's grid text, with column 0
// and row 0 also offered as the table's header sections, and no cell longer than a table can
// lay out at once.

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

#include "core/Analyzer.h"

namespace loadscope::ui {

// A cell shows at most this many characters of its text; the rest is cut off behind a mark.
// A results file may carry a device name of megabytes, and laying that out in a cell takes
// seconds on every paint.
inline constexpr qsizetype kShownCharacters = 256;

// The text of a cell as shown: the UTF-8 text, cut after kShownCharacters UTF-16 units (never
// inside a surrogate pair) and then marked as cut.
QString shownText(const std::string& text);

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the text's column and row counts and the shown text of every cell.
    void showText(const GridText& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Horizontal section c is the cell of column c in row 0, vertical section r the cell of
    // row r in column 0.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Label cells (column 0, row 0) cannot be selected.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QString& cell(int column, int row) const;  // empty outside

private:
    std::vector<std::vector<QString>> columns_;
    int rows_ = 0;
};

}  // namespace loadscope::ui
