// SPDX-License-Identifier: MIT
#include "forms/ListLayout.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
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

namespace {

constexpr const char* KFollower = "CheckAllBoxFollower";

// Places the box again whenever the header changes its size (it is laid out after the first
// show, and again when the style or font changes).
class TCheckAllBoxFollower : public QObject
{
public:
    TCheckAllBoxFollower(QCheckBox* box, QAbstractItemView* list) : QObject(box), FList(list)
    {
        setObjectName(QLatin1String(KFollower));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            PlaceCheckAllBox(static_cast<QCheckBox*>(parent()), FList);
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* FList;
};

// Where the rows draw their tick boxes, in the list's viewport: the header's box lines up with
// them.
int RowIndicatorLeft(QAbstractItemView* list, QHeaderView* header)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect =
        QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = list->iconSize();
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).x();
}

} // namespace

void PlaceCheckAllBox(QCheckBox* box, QAbstractItemView* list)
{
    QHeaderView* header = ColumnHeader(list);
    if (box == nullptr || header == nullptr)
        return;
    // The style's own indicator size: a fixed size smaller than it clips the box.
    QStyle* style = box->style();
    box->setFixedSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box),
                      style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box));
    QWidget* parent = box->parentWidget();
    const QPoint headerOrigin = header->mapToGlobal(QPoint(0, 0));
    const QPoint headerTop = parent != nullptr ? parent->mapFromGlobal(headerOrigin) : headerOrigin;
    const QPoint rowsOrigin =
        list->viewport()->mapToGlobal(QPoint(RowIndicatorLeft(list, header), 0));
    const int left = parent != nullptr ? parent->mapFromGlobal(rowsOrigin).x() : rowsOrigin.x();
    // A header lower than the style's box would clip it.
    if (header->height() < box->height())
        header->setMinimumHeight(box->height());
    // Integer division truncates toward zero, also for a box taller than the header.
    box->move(left, headerTop.y() + (header->height() - box->height()) / 2);
    // By name: the follower has no meta-object of its own to be found by type.
    if (box->findChild<QObject*>(QLatin1String(KFollower), Qt::FindDirectChildrenOnly) == nullptr)
        header->installEventFilter(new TCheckAllBoxFollower(box, list));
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

QString CheckAllRoom(const QCheckBox* box, QAbstractItemView* list, int least)
{
    QString room(std::max(least, 0), u' ');
    QHeaderView* header = ColumnHeader(list);
    if (box == nullptr || header == nullptr)
        return room;
    const QFontMetrics metrics(header->font());
    const int blank = std::max(1, metrics.horizontalAdvance(u' '));
    // The title's text starts a header margin into its section; the box ends where the rows'
    // tick boxes do, plus its own width.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int boxLeft = RowIndicatorLeft(list, header) - header->sectionViewportPosition(0);
    const int boxWidth = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    const int needed = boxLeft + boxWidth - margin;
    while (room.size() * blank < needed)
        room += u' ';
    return room;
}
