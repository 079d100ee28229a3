// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>

class QAbstractItemView;
class QTreeView;

// A report list's columns as one table, in column order: each column's default title (the
// translator replaces it with the language file's Columns[i].Caption of the list), its width at
// design, and the one column that takes the width the others leave. GUI thread.
struct TListColumn
{
    const char* FTitle;    // English, as the language template lists it
    int FWidth = 0;        // pixels; unused for the stretching column
    bool FStretch = false; // takes the remaining width (StretchColumns)
};
using TListColumns = std::span<const TListColumn>;

// The columns' default titles, in order, for a model's header.
QStringList ColumnTitles(TListColumns columns);

// Gives every column but the stretching one its design width.
void SetColumnWidths(QTreeView* list, TListColumns columns);

// Widens the stretching column of `columns` so that all columns fill the list's width
// (StretchColumn, whose count from the right this works out); nothing when none stretches.
void StretchColumns(QAbstractItemView* list, TListColumns columns);

// The settable column titles of a table model's horizontal header, one per column of its
// table; a model's headerData and setHeaderData pass their arguments on.
class TColumnTitles
{
public:
    explicit TColumnTitles(TListColumns columns) : FTitles(ColumnTitles(columns)) {}

    int Count() const { return static_cast<int>(FTitles.size()); }
    // The title of `section` (its display text, or that text without the leading blanks for
    // screen readers); invalid for the vertical header, another role or no such column.
    QVariant Title(int section, Qt::Orientation orientation, int role) const;
    // Takes a display or edit title for an existing column; false for anything else.
    bool SetTitle(int section, Qt::Orientation orientation, const QVariant& value, int role);

private:
    QStringList FTitles;
};
