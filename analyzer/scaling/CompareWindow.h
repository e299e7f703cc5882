#pragma once

// The comparison window: the rows of every compared file in a table that sorts by any column,
// a tick per row, and the load against the number of sources of the ticked rows in a chart
// below it. The table and the chart can be saved.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scaling/CompareTableModel.h"
#include "scaling/ScalingChart.h"

namespace loadscope::ui {

// What a save dialog asks for.
struct SaveTarget {
    const char* title;
    const char* filter;
    const char* suffix;  // added to a name typed without one
};

// The window's modal parts, replaceable so tests can script the chosen file and record the
// message boxes without a dialog.
class CompareDialogs {
public:
    virtual ~CompareDialogs() = default;
    // The save dialog; empty when cancelled. The path in the file system's encoding.
    virtual std::optional<std::string> chooseSaveFile(QWidget& parent,
                                                      const SaveTarget& target) = 0;
    // A modal box; details, when not empty, are behind the box's "Show Details" button.
    virtual void messageBox(QWidget* parent, const std::string& text,
                            const std::string& details = {}) = 0;
};

// QFileDialog and QMessageBox.
std::unique_ptr<CompareDialogs> makeCompareDialogs();

class CompareWindow : public QWidget {
    Q_OBJECT

public:
    explicit CompareWindow(std::vector<compare::CompareRow> rows,
                           std::unique_ptr<CompareDialogs> dialogs = makeCompareDialogs());

    // "Save table…": the ticked rows as CSV, in the order the table shows them.
    void saveTable();
    // "Save chart…": the chart as shown, as a PNG picture.
    void saveChart();

    std::vector<compare::CompareRow> tickedRowsInTableOrder() const;
    LoadAxis loadAxis() const;
    CompareDialogs& dialogs() { return *dialogs_; }

    CompareTableModel& model() { return model_; }
    QTableView& table() { return table_; }
    ScalingChartView& chart() { return chart_; }
    QCheckBox& netLoadBox() { return netLoad_; }
    QPushButton& saveTableButton() { return saveTable_; }
    QPushButton& saveChartButton() { return saveChart_; }

private:
    void setUpTable();
    void fitColumns();
    void makeRoomForSortArrow(int column);
    void placeChildren();
    void redrawChart();
    void writeOut(const std::string& path, const QByteArray& bytes);
    void reportUnsaved(const std::string& path, const std::string& reason);

    std::unique_ptr<CompareDialogs> dialogs_;
    CompareTableModel model_;
    QSortFilterProxyModel sorted_;
    // Children by value: each leaves its parent when destroyed, before the window itself.
    QSplitter splitter_;
    QTableView table_;
    ScalingChartView chart_;
    QCheckBox netLoad_;
    QPushButton saveTable_;
    QPushButton saveChart_;
    // The row of controls is an item of the window's layout: it goes first.
    QVBoxLayout layout_;
    QHBoxLayout buttons_;
    int arrowColumn_ = -1;  // the column the table is sorted by
};

}  // namespace loadscope::ui
