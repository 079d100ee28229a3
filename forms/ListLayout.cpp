// SPDX-License-Identifier: MIT
#include "forms/ListLayout.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int KMinimumWidth = 5;

// A list whose destructor has begun is no longer a tree or table view to qobject_cast, so a
// call during tear-down finds no header and touches nothing.
QHeaderView* ColumnHeader(QAbstractItemView* list)
{
    if (auto* tree = qobject_cast<QTreeView*>(list))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(list))
        return table->horizontalHeader();
    return nullptr;
}

// The width the rows will have once the list has settled. The view lays out new rows later
// and shows or hides its vertical scroll bar later still (a queued step), so right after rows
// come or go the viewport still has its old width.
int ClientWidth(QAbstractItemView* list, int rows)
{
    QScrollBar* bar = list->verticalScrollBar();
    const Qt::ScrollBarPolicy policy = list->verticalScrollBarPolicy();
    bool needed = policy == Qt::ScrollBarAlwaysOn;
    if (policy == Qt::ScrollBarAsNeeded && rows > 0) {
        // Asking for a row's place runs the pending row layout, which sets the bar's range.
        list->visualRect(list->model()->index(0, 0, list->rootIndex()));
        needed = bar->minimum() < bar->maximum();
    }
    const bool shown = bar->isVisibleTo(list);
    int width = list->viewport()->width();
    if (shown && !needed)
        width += bar->sizeHint().width();
    else if (!shown && needed)
        width -= bar->sizeHint().width();
    // Leave room for the bar that the rows of a coming scan will bring.
    if (rows == 0 && policy == Qt::ScrollBarAsNeeded)
        width -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    return width;
}

} // namespace

TRepaintPause::TRepaintPause(QWidget* widget)
{
    // Turning a suspended widget's updates off again would mark it as suspended by itself,
    // and resuming its parent would then no longer resume it.
    if (widget == nullptr || !widget->updatesEnabled())
        return;
    FWidget = widget;
    widget->setUpdatesEnabled(false);
}

TRepaintPause::~TRepaintPause()
{
    if (FWidget)
        FWidget->setUpdatesEnabled(true);
}

void StretchColumn(QAbstractItemView* list, int k)
{
    QHeaderView* header = ColumnHeader(list);
    if (header == nullptr || list->model() == nullptr)
        return;
    const int columns = list->model()->columnCount(list->rootIndex());
    const int target = header->count() - k;
    if (columns <= 0 || target < 0 || target >= header->count())
        return;

    const TRepaintPause pause(list->viewport());

    int others = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (i != target)
            others += header->sectionSize(i);
    }
    const int width = ClientWidth(list, list->model()->rowCount(list->rootIndex()));
    if (width <= others)
        return;
    const int wanted = std::max(width - others, KMinimumWidth);
    // The header would round a narrow column up to its own minimum, which the style makes
    // wider than 5 pixels, and the list would scroll sideways by the difference.
    if (header->minimumSectionSize() > wanted)
        header->setMinimumSectionSize(KMinimumWidth);
    header->resizeSection(target, wanted);
}

void PlaceCheckAllBox(QCheckBox* box, QAbstractItemView* list)
{
    QHeaderView* header = ColumnHeader(list);
    if (box == nullptr || header == nullptr)
        return;
    QWidget* parent = box->parentWidget();
    int listTop = list->y();
    if (list->parentWidget() != parent) {
        const QPoint origin = list->mapToGlobal(QPoint(0, 0));
        listTop = parent != nullptr ? parent->mapFromGlobal(origin).y() : origin.y();
    }
    // Integer division truncates toward zero, also for a box taller than the header.
    box->move(box->x(), (header->height() - box->height()) / 2 + listTop + 2);
}

QTreeView* NewReportList(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* list = new QTreeView(parent);
    list->setObjectName(QLatin1String(name));
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true); // keeps 100 000 rows fast
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    return list;
}
