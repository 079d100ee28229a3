// SPDX-License-Identifier: MIT
#pragma once

#include "common/ScanResultRows.h"
#include "forms/ListColumns.h"
#include "forms/ResultColumns.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

// The rows of the main window's result list, in the columns of KResultColumns, with a tick on
// KResultTickColumn. Kept in a plain vector so that 100 000 rows stay fast. Column titles are
// settable (the translator sets them). GUI thread.
class TResultListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TRow = TScanResultRow;

    explicit TResultListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    const std::vector<TRow>& Rows() const { return FRows; }
    void AppendRows(std::vector<TRow> rows);
    void Clear();
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    // Removes every row for which `remove` holds, in runs from the last row to the first, so
    // the selection of the rows that stay is kept.
    void RemoveRowsWhere(const std::function<bool(const TRow&)>& remove);
    void SetRowIcon(const QIcon& icon) { FRowIcon = icon; }
    // While locked, the ticks cannot be changed through the model's item interface (the view).
    void SetTicksLocked(bool locked) { FTicksLocked = locked; }
    // Reorders the rows by `less` (stable); selections and other persistent indexes follow
    // their rows.
    void Sort(const std::function<bool(const TRow&, const TRow&)>& less);

signals:
    // A row's tick changed, by the user or by SetChecked.
    void RowChecked(int row);

private:
    std::vector<TRow> FRows;
    TColumnTitles FTitles{KResultListColumns};
    QIcon FRowIcon;
    bool FTicksLocked = false;
};
