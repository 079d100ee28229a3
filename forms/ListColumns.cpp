// SPDX-License-Identifier: MIT
#include "forms/ListColumns.h"

#include "forms/ListLayout.h"

#include <QTreeView>

// Turns a constant column table into header titles, fixed widths and one stretched column.
// TColumnTitles copies the titles when it is built, so SetTitle changes that copy and leaves the
// table as it was.
QStringList ColumnTitles(TListColumns columns)
{
    QStringList titles;
    for (const TListColumn& column : columns)
        titles.append(QString::fromUtf8(column.FTitle));
    return titles;
}

void SetColumnWidths(QTreeView* list, TListColumns columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].FStretch)
            list->setColumnWidth(static_cast<int>(i), columns[i].FWidth);
    }
}

void StretchColumns(QAbstractItemView* list, TListColumns columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].FStretch) {
            // StretchColumn counts from the right, starting at 1: with five columns, index 1
            // becomes 5 - 1 = 4 and the last, index 4, becomes 1.
            StretchColumn(list, static_cast<int>(columns.size() - i));
            // Only the first column marked as stretching counts.
            return;
        }
    }
}

QVariant TColumnTitles::Title(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Count())
        return {};
    if (role == Qt::DisplayRole)
        return FTitles[section];
    // Blanks before a title make room for a tick-all box over the header; they are not read out.
    if (role == Qt::AccessibleTextRole)
        return FTitles[section].trimmed();
    return {};
}

bool TColumnTitles::SetTitle(int section, Qt::Orientation orientation, const QVariant& value,
                             int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Count() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Display and edit roles share this one string. No change signal is sent from here.
    FTitles[section] = value.toString();
    return true;
}
