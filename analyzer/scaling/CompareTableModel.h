#pragma once

// The comparison's rows as a table: one row per set, the comparison's columns, and a tick per
// row that says whether the row is drawn in the chart. Sorting is left to a proxy: the sort
// role gives numbers as numbers, so that 100 comes after 9.

#include <QAbstractTableModel>
#include <vector>

#include "compare/CompareRow.h"

namespace loadscope::ui {

class CompareTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        File,
        Cpu,
        Device,
        Mode,
        Sources,
        SampleRate,
        SamplesRead,
        SamplesRemoved,
        Mean,
        StandardDeviation,
        Net,
        ColumnCount
    };
    // The cell's value for sorting: a number for the numeric columns, nothing for a missing
    // net value (it sorts last).
    static constexpr int kSortRole = Qt::UserRole;

    explicit CompareTableModel(std::vector<compare::CompareRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const compare::CompareRow& row(int row) const { return rows_.at(static_cast<size_t>(row)); }
    bool isTicked(int row) const { return ticked_.at(static_cast<size_t>(row)); }
    void setTicked(int row, bool ticked);
    // The ticked rows in the order they were read.
    std::vector<compare::CompareRow> tickedRows() const;

signals:
    void tickedChanged();

private:
    QVariant text(const compare::CompareRow& row, int column) const;
    QVariant sortValue(const compare::CompareRow& row, int column) const;

    std::vector<compare::CompareRow> rows_;
    std::vector<bool> ticked_;
};

}  // namespace loadscope::ui
