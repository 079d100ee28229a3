// SPDX-License-Identifier: MIT
#include "controls/StaleHover.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

// Acts only while Qt still marks the widget as under the mouse and the cursor is outside its
// rectangle; the Leave event is delivered before the call returns.
void ForgetStaleHover(QWidget* widget)
{
    if (widget == nullptr || !widget->testAttribute(Qt::WA_UnderMouse) ||
        widget->rect().contains(widget->mapFromGlobal(QCursor::pos())))
        return;
    widget->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
    widget->update();
}
