#pragma once

// The results grid of the window: shows the analyzer's grid text with row 0 and column 0 as
// fixed header sections that stay in view while the cells scroll, and reports each selection of
// a set's cell by mouse or keyboard.

#include <QTableView>

#include "core/Analyzer.h"
#include "mainform/TMainForm1GridModel.h"

namespace loadscope::ui {

inline constexpr int kCellWidth = 111;
inline constexpr int kCellHeight = 20;
// The sample rows below the header row that stay in view when the grid scrolls sideways.
inline constexpr int kRowsInView = 6;

class SlimScrollBar;

class ResultsGrid : public QTableView {
    Q_OBJECT

public:
    explicit ResultsGrid(QWidget* parent = nullptr);

    // Copies every cell; the grid takes the text's column and row counts.
    void showText(const GridText& text);

    // Cells in the grid's own numbering: column 0 and row 0 are the labels.
    int columnCount() const { return model_->columnCount(); }
    int rowCount() const { return model_->rowCount(); }
    QString cellText(int column, int row) const { return model_->cell(column, row); }

signals:
    // A cell outside the label column and row was selected, even the one already current.
    void cellSelected(int column, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUpHeaders();
    void hideLabelCells();
    void fitHorizontalBarBelowRows();
    void reportSelection(const QModelIndex& index);

    GridModel* model_;              // a child of the grid
    SlimScrollBar* horizontalBar_;  // owned by the grid's scroll area
};

}  // namespace loadscope::ui
