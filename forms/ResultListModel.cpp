// SPDX-License-Identifier: MIT
#include "forms/ResultListModel.h"

#include "common/Messages.h"

#include <algorithm>
#include <numeric>

// Serves the rows of one vector, FRows, to a table view and keeps the view in step through Qt's
// model signals. A cell's text comes from its column's function in KResultColumns. Appending,
// clearing, sorting and removing rows change the vector only between the two notifications that Qt
// demands around such a change. A tick made in the view comes in through setData(), which honours
// the lock, and goes on to SetChecked().
TResultListModel::TResultListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TResultListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : KResultColumnCount;
}

QVariant TResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= KResultColumnCount)
        return {};
    const TRow& row = FRows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return KResultColumns[index.column()].FText(row);
    case Qt::ToolTipRole:
        // The name tells how many junk files the folder's tree holds: they go to the Trash.
        if (index.column() == KResultTickColumn && row.JunkCount() > 0)
            return KResultColumns[index.column()].FText(row) + u'\n' +
                   D_JunkHeld.arg(row.JunkCount());
        return KResultColumns[index.column()].FText(row);
    case Qt::CheckStateRole:
        if (index.column() == KResultTickColumn)
            return row.FChecked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (index.column() == KResultTickColumn)
            return FRowIcon;
        return {};
    default:
        return {};
    }
}

bool TResultListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An invalid index has column -1 and fails the column test. The lock is tested here and not in
    // SetChecked(), so code can still tick rows while the user cannot.
    if (role != Qt::CheckStateRole || index.column() != KResultTickColumn ||
        index.row() >= rowCount() || FTicksLocked)
        return false;
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags TResultListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == KResultTickColumn && !FTicksLocked)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant title = FTitles.Title(section, orientation, role);
    return title.isValid() ? title : QAbstractTableModel::headerData(section, orientation, role);
}

bool TResultListModel::setHeaderData(int section, Qt::Orientation orientation,
                                     const QVariant& value, int role)
{
    if (!FTitles.SetTitle(section, orientation, value, role))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TResultListModel::AppendRows(std::vector<TRow> rows)
{
    // An empty batch would give a last row before the first, which beginInsertRows() does not
    // allow. With 5 rows held and 3 appended, the new rows are 5 to 7.
    if (rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TResultListModel::Clear()
{
    beginResetModel();
    FRows.clear();
    endResetModel();
}

// `row` must lie from 0 to rowCount() - 1. A tick that already has the wanted value sends no
// signal.
void TResultListModel::SetChecked(int row, bool checked)
{
    TRow& r = FRows[static_cast<std::size_t>(row)];
    if (r.FChecked == checked)
        return;
    r.FChecked = checked;
    const QModelIndex cell = index(row, KResultTickColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit RowChecked(row);
}

// One dataChanged spans the whole tick column and RowChecked is not emitted, so a listener that
// counts ticks must recount after this call.
void TResultListModel::SetAllChecked(bool checked)
{
    for (TRow& r : FRows)
        r.FChecked = checked;
    if (!FRows.empty())
        emit dataChanged(index(0, KResultTickColumn), index(rowCount() - 1, KResultTickColumn),
                         {Qt::CheckStateRole});
}

void TResultListModel::Sort(const std::function<bool(const TRow&, const TRow&)>& less)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted instead of rows, because the order is needed twice: to move the rows
    // and to take the persistent indexes along. Rows C, A, B give order 1, 2, 0 and newRowOf 2, 0,
    // 1, so a selection on C goes from row 0 to row 2.
    std::vector<int> order(FRows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return less(FRows[static_cast<std::size_t>(a)], FRows[static_cast<std::size_t>(b)]);
    });
    std::vector<TRow> sorted;
    sorted.reserve(FRows.size());
    std::vector<int> newRowOf(FRows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Moving empties the old rows, so it may start only when no comparison reads them any
        // more.
        sorted.push_back(std::move(FRows[static_cast<std::size_t>(order[i])]));
        newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    }
    FRows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newRowOf[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TResultListModel::KeepBelowWhere(
    const std::function<bool(const TRow&, const TFoundFolder&)>& keep)
{
    for (TRow& row : FRows)
        std::erase_if(row.FBelow, [&](const TFoundFolder& below) { return !keep(row, below); });
}

void TResultListModel::RemoveRowsWhere(const std::function<bool(const TRow&)>& remove)
{
    // Going upwards, a removal shifts only rows already dealt with. If rows 1, 2 and 4 of 0 to 5
    // go, the runs are 4 to 4, then 1 to 2. The kept row that ends a run is asked about again in
    // the next pass, so `remove` must answer the same both times.
    int last = rowCount() - 1;
    while (last >= 0) {
        if (!remove(FRows[static_cast<std::size_t>(last)])) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && remove(FRows[static_cast<std::size_t>(first - 1)]))
            --first;
        beginRemoveRows({}, first, last);
        FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}
