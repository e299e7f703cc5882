#pragma once

// The results grid of the window: shows the analyzer's grid text with column 0 and row 0 as
// fixed label cells, and reports each selection of a set's cell by mouse or keyboard.

#include <QTableWidget>

#include "mainform/Analyzer.h"

namespace loadscope::ui {

inline constexpr int kCellWidth = 111;
inline constexpr int kCellHeight = 20;

class ResultsGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit ResultsGrid(QWidget* parent = nullptr);

    // Copies every cell; the grid takes the text's column and row counts.
    void showText(const GridText& text);

signals:
    // A cell outside the label column and row was selected, even the one already current.
    void cellSelected(int column, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setCellText(int column, int row, const QString& text);
    void reportSelection(const QModelIndex& index);
};

}  // namespace loadscope::ui
