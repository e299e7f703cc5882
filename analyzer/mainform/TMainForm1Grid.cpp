#include "mainform/TMainForm1Grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

namespace loadscope::ui {

namespace {

const QColor kSilver(192, 192, 192);

bool isLabelCell(int column, int row) {
    return column == 0 || row == 0;
}

}  // namespace

ResultsGrid::ResultsGrid(QWidget* parent) : QTableWidget(parent) {
    // Qt's own headers cannot hold the label column's numbers and the mode texts together with
    // a corner cell, so the labels are cells of their own in row 0 and column 0.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
}

void ResultsGrid::showText(const GridText& text) {
    setColumnCount(text.columnCount());
    setRowCount(text.rowCount());
    for (int column = 0; column < text.columnCount(); ++column) {
        for (int row = 0; row < text.rowCount(); ++row) {
            setCellText(column, row, QString::fromStdString(text.cell(column, row)));
        }
    }
}

void ResultsGrid::setCellText(int column, int row, const QString& value) {
    if (QTableWidgetItem* existing = item(row, column)) {
        existing->setText(value);
        return;
    }
    auto cell = std::make_unique<QTableWidgetItem>(value);
    if (isLabelCell(column, row)) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(kSilver);
        cell->setForeground(Qt::black);
    } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    setItem(row, column, cell.release());  // the table owns its items
}

void ResultsGrid::reportSelection(const QModelIndex& index) {
    if (index.isValid() && !isLabelCell(index.column(), index.row())) {
        emit cellSelected(index.column(), index.row());
    }
}

void ResultsGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex pressed = indexAt(event->position().toPoint());
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        reportSelection(pressed);
    }
}

void ResultsGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    QTableWidget::keyPressEvent(event);
    if (currentIndex() != before) {
        reportSelection(currentIndex());
    }
}

}  // namespace loadscope::ui
