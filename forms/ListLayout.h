// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;
class QCheckBox;
class QString;
class QTreeView;
class QWidget;

// Layout helpers shared by every window's report lists. GUI thread.

// Suspends the repainting of `widget` (and its children) for the guard's lifetime. A widget
// whose repainting is suspended already, by an outer guard, by its caller or through a parent,
// is left alone: whoever suspended it resumes it, so no guard can leave it suspended for good.
class TRepaintPause
{
public:
    explicit TRepaintPause(QWidget* widget);
    ~TRepaintPause();
    TRepaintPause(const TRepaintPause&) = delete;
    TRepaintPause& operator=(const TRepaintPause&) = delete;

private:
    QPointer<QWidget> FWidget; // null when this guard suspended nothing
};

// A read-only report list named `name` over `model`, owned by `parent`: whole-row single
// selection, no tree decoration, uniform rows, fixed and unstretched columns.
QTreeView* NewReportList(QWidget* parent, const char* name, QAbstractItemModel* model);

// Widens the k-th column from the right (k = 1: the last) so that all columns fill the list's
// width; an empty list keeps room for a vertical scroll bar. Never narrower than 5 pixels; a
// list narrower than its other columns keeps the column as it is. Does nothing for a list
// without a horizontal header or without columns. The rows' repainting is paused meanwhile, and
// left as it was found.
void StretchColumn(QAbstractItemView* list, int k);

// Gives the check-all box the style's indicator size and centres it vertically in the list's
// column header, lined up with the rows' tick boxes, in the coordinates of the box's parent.
// From then on the box follows the header whenever the header is resized or moved.
void PlaceCheckAllBox(QCheckBox* box, QAbstractItemView* list);

// The blanks that start the first column's title so that its text clears the check-all box
// placed by PlaceCheckAllBox: `least` blanks, or more where the style's box is wider than they
// are (some dark styles draw a large indicator that would cover the first letters).
QString CheckAllRoom(const QCheckBox* box, QAbstractItemView* list, int least);
