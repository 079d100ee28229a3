// SPDX-License-Identifier: MIT
#include "platform/gui/DesktopNotification.h"

#include <QApplication>
#include <QWidget>

bool ShowDesktopNotification(const QString& summary, const QString& body)
{
    // The taskbar button flashes until the user looks: the note itself is in the window.
    (void)summary;
    (void)body;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->isVisible() && w->isWindow()) {
            QApplication::alert(w);
            return true;
        }
    }
    return false;
}
