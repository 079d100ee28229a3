// SPDX-License-Identifier: MIT
#pragma once

#include "common/ScanResultRows.h"
#include "forms/ListColumns.h"

#include <QString>

#include <array>
#include <cstddef>

// The result list's columns: the one table that the model's cells and header, the column-click
// sort, the widths and the stretch read. A new column is one row here, its title in the language
// files and a test.
struct TResultColumn
{
    TListColumn FList;                                             // title, width, stretch
    QString (*FText)(const TScanResultRow& row);                   // the cell's text and tip
    int (*FCompare)(const TScanResultRow&, const TScanResultRow&); // ascending sort, <0, 0, >0
};

// Compares two "mm/dd/yyyy" dates chronologically: year, then month, then day. A text of another
// length compares equal to everything.
int CompareDates(const QString& a, const QString& b);

namespace result_columns {
inline QString Name(const TScanResultRow& row)
{
    return row.FName;
}
inline QString Path(const TScanResultRow& row)
{
    return row.FPath;
}
inline QString Date(const TScanResultRow& row)
{
    return row.FDate;
}
inline int CompareNames(const TScanResultRow& a, const TScanResultRow& b)
{
    return a.FName.compare(b.FName, Qt::CaseInsensitive);
}
inline int ComparePaths(const TScanResultRow& a, const TScanResultRow& b)
{
    return a.FPath.compare(b.FPath, Qt::CaseInsensitive);
}
inline int CompareRowDates(const TScanResultRow& a, const TScanResultRow& b)
{
    return CompareDates(a.FDate, b.FDate);
}
} // namespace result_columns

// In column order. The first column holds the row's tick and image; its title starts with five
// blanks, the room of the check-all box.
inline constexpr TResultColumn KResultColumns[] = {
    {{"     Folder Name", 200}, result_columns::Name, result_columns::CompareNames},
    {{"Location", 0, true}, result_columns::Path, result_columns::ComparePaths},
    {{"Create Date", 100}, result_columns::Date, result_columns::CompareRowDates},
};
inline constexpr int KResultColumnCount = static_cast<int>(std::size(KResultColumns));
// The column of the tick box and the row image.
inline constexpr int KResultTickColumn = 0;

// The title, width and stretch of every result column, for the report-list helpers.
inline constexpr std::array<TListColumn, KResultColumnCount> KResultListColumns = [] {
    std::array<TListColumn, KResultColumnCount> columns{};
    for (int i = 0; i < KResultColumnCount; ++i)
        columns[static_cast<std::size_t>(i)] = KResultColumns[i].FList;
    return columns;
}();
