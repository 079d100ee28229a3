// SPDX-License-Identifier: MIT
#include "forms/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// How often and how long a window is watched for its frame after being placed; later moves are
// the user's.
constexpr int KFrameCheckMs = 25;
constexpr int KFrameChecks = 120;
constexpr int KSteadyLooks = 3;
constexpr const char* KFrameWatch = "FrameWatch";

QRect AvailableArea(const QWidget* window, const QRect& over)
{
    QScreen* screen = QGuiApplication::screenAt(over.center());
    if (screen == nullptr)
        screen = window->screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The frame the window manager puts around the window, as its window system reports it now
// (the widget's own copy is refreshed only when the window moves); none before it is framed.
QMargins FrameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

void Place(QWidget* window, const QRect& over)
{
    const QMargins margins = FrameMargins(window);
    const QRect available = AvailableArea(window, over);
    // A window larger than the screen (a large scale factor on a small screen) is made to fit,
    // as far as its smallest size allows; one that fits keeps its size.
    if (!available.isEmpty()) {
        const QSize fitted = window->size()
                                 .boundedTo(available.size().shrunkBy(margins))
                                 .expandedTo(window->minimumSize());
        if (fitted != window->size())
            window->resize(fitted);
    }
    const QPoint frame = CentredTopLeft(window->size().grownBy(margins), over, available);
    window->setGeometry(QRect(frame + QPoint(margins.left(), margins.top()), window->size()));
}

// Watches a placed window for a few seconds. The window manager's frame turns up without an
// event of its own (the inside does not move), so the watch looks a few times a second and
// centres the window again when the frame has changed and held for a few looks, or when the
// rectangle it is centred on has moved (a main window centred anew under its dialog).
class TFrameWatch : public QObject
{
public:
    TFrameWatch(QWidget* window, std::function<QRect()> over)
        : QObject(window), FWindow(window), FOver(std::move(over)), FMargins(FrameMargins(window)),
          FPlacedOver(FOver())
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
        // Until the window manager has mapped the window, the frame it reports may be a
        // passing state.
        if (!FWindow->isVisible() || FWindow->windowHandle() == nullptr ||
            !FWindow->windowHandle()->isExposed())
            return;
        const QMargins margins = FrameMargins(FWindow);
        const QRect over = FOver();
        if (margins != FSeen || over != FSeenOver) {
            FSeen = margins;
            FSeenOver = over;
            FSteady = 0;
            return;
        }
        if (++FSteady < KSteadyLooks) // the manager may still be busy with the window
            return;
        if (margins == FMargins && over == FPlacedOver)
            return;
        FMargins = margins;
        FPlacedOver = over;
        Place(FWindow, over);
    }

    QWidget* FWindow;
    std::function<QRect()> FOver;
    QMargins FMargins;
    QRect FPlacedOver;
    QMargins FSeen;
    QRect FSeenOver;
    int FSteady = 0;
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

QRect WindowFrame(const QWidget* window)
{
    return window->geometry().marginsAdded(FrameMargins(window));
}
