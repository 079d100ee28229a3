// SPDX-License-Identifier: MIT
#include "controls/PImageProgress.h"

#include "common/DebugOutput.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>

// The moving image: its picture at natural size from the top-left corner, clipped to its bounds.
// A plain widget rather than a QLabel, so that the translator never takes it for a caption.
class TProgressMoveImage : public QWidget
{
public:
    explicit TProgressMoveImage(QWidget* parent) : QWidget(parent) {}

    QPixmap Picture() const { return FPicture; }
    void SetPicture(const QPixmap& picture)
    {
        FPicture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        if (FPicture.isNull())
            return;
        QPainter painter(this);
        painter.drawPixmap(0, 0, FPicture);
    }

private:
    QPixmap FPicture;
};

namespace {

// Widget coordinates never get near this; clamping to it keeps absurd positions from
// overflowing.
constexpr qint64 KMaxExtent = QWIDGETSIZE_MAX;

int Clamped(qint64 value)
{
    return static_cast<int>(std::clamp(value, -KMaxExtent, KMaxExtent));
}

QEvent::Type TickEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

// --- TAnimateThread -----------------------------------------------------------------------------

TAnimateThread::TAnimateThread() = default;

TAnimateThread::~TAnimateThread()
{
    {
        std::lock_guard lock(FMutex);
        FCallback = nullptr;
        FStopped = true;
    }
    requestInterruption();
    FWake.notify_all();
    {
        // Waiting on our own mutex for the loop's end also shows ThreadSanitizer that the
        // thread is done with our fields; QThread::wait() only joins the system thread.
        std::unique_lock lock(FMutex);
        if (isRunning())
            FWake.wait(lock, [this] { return FEnded; });
    }
    wait();
}

void TAnimateThread::SetCallback(std::function<void()> callback)
{
    std::lock_guard lock(FMutex);
    FCallback = std::move(callback);
}

void TAnimateThread::run()
{
    Execute();
}

void TAnimateThread::Execute()
{
    std::unique_lock lock(FMutex);
    while (!isInterruptionRequested()) {
        // A stop cuts the pause short, so the destructor never waits out a tick.
        FWake.wait_for(lock, std::chrono::milliseconds(20),
                       [this] { return FStopped || isInterruptionRequested(); });
        if (FCallback)
            FCallback();
        if (FStopped)
            break;
    }
    FEnded = true;
    FWake.notify_all();
}

// --- TImageProgress -----------------------------------------------------------------------------

TImageProgress::TImageProgress(QWidget* parent)
    : TImageRect(parent), FMoveImage(new TProgressMoveImage(this)), FRestTimer(new QTimer(this))
{
    // Qt paints every widget through its backing store: double buffering needs no switch.
    FMoveImage->setObjectName(QStringLiteral("MoveImage"));
    setAccessibleName(QStringLiteral("Progress"));
    FMoveImage->setGeometry(0, FAnimateTop, 0, height());
    FMoveImage->hide();
    FRestTimer->setSingleShot(true);
    FRestTimer->setInterval(1000);
    connect(FRestTimer, &QTimer::timeout, this, &TImageProgress::EndRest);
}

TImageProgress::~TImageProgress()
{
    FAnimateThread.reset();
    StopTicks();
    delete FMoveImage;
    FMoveImage = nullptr;
}

void TImageProgress::SetPosition(int value)
{
    FPosition = value;
    if (LayOut())
        repaint();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, value);
        QAccessible::updateAccessibility(&change);
    }
}

bool TImageProgress::LayOut()
{
    TImageCollection& items = *Items();
    const qint64 range = qint64(FMax) - FMin;
    if (items.Count() < 6 || !visible() || range <= 0)
        return false;
    TImageItem& middle = *items.GetImageItem(3);
    TImageItem& leftCap = *items.GetImageItem(4);
    TImageItem& rightCap = *items.GetImageItem(5);

    const qint64 scaled = (qint64(FPosition) - FMin) * width();
    // A started pixel counts as a whole one. Below zero the caps show anyway, hence the floor.
    const qint64 filled =
        std::clamp(scaled / range + (scaled % range != 0 ? 1 : 0), qint64(0), KMaxExtent);
    const bool shown = FPosition != FMin;
    const int leftWidth = leftCap.Picture().width();
    const int rightWidth = rightCap.Picture().width();
    const int middleWidth =
        filled < leftWidth + rightWidth ? 0 : static_cast<int>(filled - leftWidth - rightWidth);
    const int rightLeft = leftWidth + middleWidth;

    const bool changed = middle.Visible() != shown || leftCap.Visible() != shown ||
                         rightCap.Visible() != shown || leftCap.Width() != leftWidth ||
                         rightCap.Width() != rightWidth || middle.Width() != middleWidth ||
                         middle.Left() != leftWidth || rightCap.Left() != rightLeft;
    middle.SetVisible(shown);
    leftCap.SetVisible(shown);
    rightCap.SetVisible(shown);
    leftCap.SetWidth(leftWidth);
    rightCap.SetWidth(rightWidth);
    middle.SetWidth(middleWidth);
    middle.SetLeft(leftWidth);
    rightCap.SetLeft(rightLeft);
    FAnimateLimit = Clamped(qint64(rightLeft) + rightWidth + FAnimateRightOffset);
    return changed;
}

void TImageProgress::Relayout()
{
    LayOut();
    update();
}

bool TImageProgress::visible() const
{
    return !(isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void TImageProgress::setVisible(bool visible)
{
    TImageRect::setVisible(visible);
    SetPosition(FPosition);
}

void TImageProgress::moveEvent(QMoveEvent* event)
{
    TImageRect::moveEvent(event);
    Relayout();
}

void TImageProgress::resizeEvent(QResizeEvent* event)
{
    TImageRect::resizeEvent(event);
    Relayout();
}

void TImageProgress::showEvent(QShowEvent* event)
{
    TImageRect::showEvent(event);
    Relayout();
}

void TImageProgress::SetOpenAnimate(bool open)
{
    FOpenAnimate = open;
    if (open) {
        if (FAnimateThread)
            return;
        auto thread = std::make_unique<TAnimateThread>();
        thread->SetCallback([this] { PostTick(); });
        thread->start();
        FAnimateThread = std::move(thread);
    } else if (FAnimateThread) {
        FAnimateThread.reset();
        StopTicks();
    }
}

QPixmap TImageProgress::MoveImage() const
{
    return FMoveImage->Picture();
}

void TImageProgress::SetMoveImage(const QPixmap& picture)
{
    FMoveImage->SetPicture(picture);
}

void TImageProgress::SetAnimateTop(int top)
{
    if (top == FAnimateTop)
        return;
    FAnimateTop = top;
    FMoveImage->move(FMoveImage->x(), top);
}

// Runs on the animation thread: only queues the tick for the GUI thread.
void TImageProgress::PostTick()
{
    if (!FTickPending.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(TickEventType()));
}

void TImageProgress::StopTicks()
{
    FRestTimer->stop();
    QCoreApplication::removePostedEvents(this, TickEventType());
    FTickPending = false;
}

bool TImageProgress::event(QEvent* event)
{
    if (event->type() == TickEventType()) {
        FTickPending = false;
        AnimateStep();
        return true;
    }
    return TImageRect::event(event);
}

void TImageProgress::AnimateStep()
{
    if (FRestTimer->isActive())
        return;
    const int x = FMoveImage->x();
    const int current = FMoveImage->width();
    const int w = current >= 1 ? current : 0;
    const int limit = FAnimateLimit;
    // An empty bar has nothing to sweep over, whatever Min is.
    if (FPosition <= FMin) {
        FMoveImage->resize(0, FMoveImage->height());
        return;
    }
    const int width = Clamped(qint64(current) + (qint64(limit) - w) - x - 20);
    if (x < qint64(limit) - w) {
        FMoveImage->setGeometry(Clamped(qint64(x) + 10), FMoveImage->y(), std::max(width, 0),
                                height());
    } else if (x < limit) {
        FMoveImage->resize(std::max(width, 0), FMoveImage->height());
        // Where the sweep meets the right cap: debug output only.
        qCDebug(lcQuillet, "Items[Ord(fg_right)].Left: %d", Items()->GetImageItem(5)->Left());
        qCDebug(lcQuillet, "****** FMoveImage.Left: %d", x);
        qCDebug(lcQuillet, "****** FMoveImage.Width: %d", width);
    } else {
        FMoveImage->setGeometry(-50, FMoveImage->y(), 0, FMoveImage->height());
        FMoveImage->hide();
        repaint();
        // The rest runs on the event loop: the window stays live and no tick runs meanwhile.
        FRestTimer->start();
    }
}

void TImageProgress::EndRest()
{
    if (FPosition < FMax || FAlwaysAnimate) {
        FMoveImage->resize(0, FMoveImage->height());
        FMoveImage->show();
    }
}

// --- The program's bar layout -------------------------------------------------------------------

void AddProgressPieces(TImageProgress* bar, int backgroundWidth)
{
    struct TPiece
    {
        const char* FName;
        TAlign FAlign;
        bool FStretch;
        int FLeft;
        int FWidth;
    };
    const TPiece pieces[] = {
        {"bg_mid", TAlign::alNone, true, 6, backgroundWidth},
        {"bg_l", TAlign::alLeft, false, 0, 6},
        {"bg_r", TAlign::alRight, false, 0, 6},
        {"fg_mid", TAlign::alNone, true, 3, 0},
        {"fg_l", TAlign::alLeft, false, 0, 3},
        {"fg_r", TAlign::alNone, false, 3, 1},
    };
    for (const TPiece& piece : pieces) {
        const QString name = QLatin1String(piece.FName);
        TImageItem* item = bar->Items()->Add();
        item->SetName(name);
        item->SetPicture(QPixmap(QStringLiteral(":/progress/%1.png").arg(name)));
        item->SetAlign(piece.FAlign);
        item->SetStretch(piece.FStretch);
        item->SetLeft(piece.FLeft);
        item->SetTop(0);
        item->SetWidth(piece.FWidth);
        item->SetHeight(17);
    }
}
