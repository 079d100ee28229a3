// SPDX-License-Identifier: MIT
#include "forms/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// How long after the window's next showing a late frame still re-centres it; later moves are
// the user's.
constexpr int KFrameWaitMs = 2000;
constexpr const char* KFrameWatch = "FrameWatch";

QRect AvailableArea(const QWidget* window, const QRect& over)
{
    QScreen* screen = QGuiApplication::screenAt(over.center());
    if (screen == nullptr)
        screen = window->screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void Place(QWidget* window, const QRect& over)
{
    window->move(CentredTopLeft(window->frameGeometry().size(), over, AvailableArea(window, over)));
}

// The frame's extra width and height around the window; zero until the window manager has
// framed the window.
QSize FrameMargins(const QWidget* window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

// Watches a window until its frame is known: when the frame's margins differ from the ones it
// was centred with, centres it again and goes.
class TFrameWatch : public QObject
{
public:
    TFrameWatch(QWidget* window, const QRect& over)
        : QObject(window), FWindow(window), FOver(over), FMargins(FrameMargins(window))
    {
        setObjectName(QLatin1String(KFrameWatch));
        window->installEventFilter(this);
        if (window->isVisible())
            QTimer::singleShot(KFrameWaitMs, this, &QObject::deleteLater);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            QTimer::singleShot(KFrameWaitMs, this, &QObject::deleteLater);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (FrameMargins(FWindow) != FMargins) {
                FWindow->removeEventFilter(this);
                Place(FWindow, FOver);
                deleteLater();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* FWindow;
    QRect FOver;
    QSize FMargins;
};

} // namespace

QPoint CentredTopLeft(QSize frame, const QRect& over, const QRect& available)
{
    int left = over.left() + (over.width() - frame.width()) / 2;
    int top = over.top() + (over.height() - frame.height()) / 2;
    if (!available.isEmpty()) {
        // Right and bottom first, so that a frame larger than the area keeps its top-left
        // corner inside it.
        left = std::max(std::min(left, available.right() + 1 - frame.width()), available.left());
        top = std::max(std::min(top, available.bottom() + 1 - frame.height()), available.top());
    }
    return {left, top};
}

void CentreWindow(QWidget* window, const QRect& over)
{
    // By name: the watch has no meta-object of its own to be found by type.
    delete window->findChild<QObject*>(QLatin1String(KFrameWatch), Qt::FindDirectChildrenOnly);
    (void)window->winId(); // before its first showing a window's frame is known only this way
    Place(window, over);
    new TFrameWatch(window, over);
}
