// SPDX-License-Identifier: MIT
#include "forms/WindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

// How often and how long a window is watched for its frame after being placed; later moves are
// the user's.
constexpr int KFrameCheckMs = 25;
constexpr int KFrameChecks = 120;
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

// Watches a placed window until the window manager has framed it. The frame turns up without an
// event of its own (the inside does not move), so the watch looks a few times a second; once
// the margins have changed and held for two looks, it centres the window again and goes.
class TFrameWatch : public QObject
{
public:
    TFrameWatch(QWidget* window, std::function<QRect()> over)
        : QObject(window), FWindow(window), FOver(std::move(over)), FMargins(FrameMargins(window))
    {
        setObjectName(QLatin1String(KFrameWatch));
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TFrameWatch::Look);
        timer->start(KFrameCheckMs);
    }

private:
    void Look()
    {
        if (++FChecks > KFrameChecks) {
            deleteLater();
            return;
        }
        if (!FWindow->isVisible())
            return;
        const QSize margins = FrameMargins(FWindow);
        const bool plausible = margins.width() >= 0 && margins.height() >= 0 &&
                               margins.width() < 200 && margins.height() < 200;
        if (!plausible || margins == FMargins) {
            FSeen = QSize();
            return;
        }
        if (margins != FSeen) { // once more, in case the manager is still busy
            FSeen = margins;
            return;
        }
        Place(FWindow, FOver());
        deleteLater();
    }

    QWidget* FWindow;
    std::function<QRect()> FOver;
    QSize FMargins;
    QSize FSeen;
    int FChecks = 0;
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

void CentreWindow(QWidget* window, const std::function<QRect()>& over)
{
    // By name: the watch has no meta-object of its own to be found by type.
    delete window->findChild<QObject*>(QLatin1String(KFrameWatch), Qt::FindDirectChildrenOnly);
    (void)window->winId(); // before its first showing a window's frame is known only this way
    Place(window, over());
    new TFrameWatch(window, over);
}

void CentreWindow(QWidget* window, const QRect& over)
{
    CentreWindow(window, [over] { return over; });
}
