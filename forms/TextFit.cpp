// SPDX-License-Identifier: MIT
#include "forms/TextFit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int KGap = 6;        // kept free before the next control on the row
constexpr int KEdgeMargin = 8; // kept free before the parent's right edge

bool InLayout(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    return parent != nullptr && parent->layout() != nullptr &&
           parent->layout()->indexOf(control) >= 0;
}

// The widest the control may become: up to the nearest control that starts right of it on an
// overlapping row, or the parent's edge.
int RoomRight(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    const QRect own = control->geometry();
    int limit = parent->width() - KEdgeMargin;
    for (const QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling == nullptr || sibling == control || sibling->isWindow())
            continue;
        const QRect other = sibling->geometry();
        const bool sameRow = other.top() <= own.bottom() && own.top() <= other.bottom();
        if (sameRow && other.left() > own.right())
            limit = std::min(limit, other.left() - KGap);
    }
    return std::max(limit - own.left(), own.width());
}

// The width at which the control's text fits, or its own width when it fits already.
int WantedWidth(const QWidget* control, int room)
{
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label == nullptr || !label->wordWrap())
        return std::max(control->sizeHint().width(), control->width());
    int width = control->width();
    while (width < room && label->heightForWidth(width) > label->height())
        width = std::min(room, width + 4);
    return width;
}

bool HoldsText(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return !button->text().isEmpty();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return !label->text().isEmpty();
    return false;
}

} // namespace

void FitTranslatedTexts(QWidget* window)
{
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->window() != window || !HoldsText(control) || InLayout(control))
            continue;
        const int room = RoomRight(control);
        const int wanted = std::min(WantedWidth(control, room), room);
        if (wanted > control->width())
            control->resize(wanted, control->height());
    }
}
