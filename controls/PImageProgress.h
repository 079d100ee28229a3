// SPDX-License-Identifier: MIT
#pragma once

#include "controls/PImageRect.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;
class TProgressMoveImage;

// Paces the progress bar's moving image: every 20 ms it runs FCallback on its own thread, so the
// callback must only hand the tick to the GUI thread. Created idle (start() runs it); nothing
// frees it when it ends. The destructor stops it and waits for its end, which takes no longer
// than the callback in flight.
class TAnimateThread : public QThread
{
public:
    TAnimateThread();
    ~TAnimateThread() override;

    // Set before start().
    void SetCallback(std::function<void()> callback);

protected:
    void run() override;
    virtual void Execute();

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    std::function<void()> FCallback; // guarded by FMutex
    bool FStopped = false;           // guarded by FMutex
    bool FEnded = false;             // guarded by FMutex
};

// A progress bar drawn from the items of its TImageRect: items 0 to 2 are the background (middle,
// left cap, right cap), items 3 to 5 the fill (middle, left cap, right cap). Setting Position
// lays the fill out; Max and Min are plain values. Optionally a moving image, the child named
// "MoveImage", sweeps along the fill, paced by a TAnimateThread; its ticks run on the GUI
// thread. GUI thread.
class TImageProgress : public TImageRect
{
    Q_OBJECT

public:
    explicit TImageProgress(QWidget* parent = nullptr);
    ~TImageProgress() override;

    int Max() const { return FMax; }
    void SetMax(int max) { FMax = max; }
    int Min() const { return FMin; }
    void SetMin(int min) { FMin = min; }
    int Position() const { return FPosition; }
    // Stores the value; with at least six items, while visible and with Max above Min, lays the
    // fill out for it and repaints at once when the fill changed. Not limited to the range: above
    // Max the fill runs past the right edge, below Min the two caps show.
    void SetPosition(int value);

    // Visible unless hidden explicitly, whether or not the window holding the bar is shown.
    bool visible() const;
    // Shows or hides the bar, then lays it out for the current Position.
    void setVisible(bool visible) override;

    bool OpenAnimate() const { return FOpenAnimate; }
    // On: starts the animation thread unless one runs. Off: stops it; no tick runs or waits for
    // this bar once it returns.
    void SetOpenAnimate(bool open);
    QPixmap MoveImage() const;
    void SetMoveImage(const QPixmap& picture);
    int AnimateTop() const { return FAnimateTop; }
    void SetAnimateTop(int top);
    bool AlwaysAnimate() const { return FAlwaysAnimate; }
    void SetAlwaysAnimate(bool always) { FAlwaysAnimate = always; }
    int AnimateRightOffset() const { return FAnimateRightOffset; }
    void SetAnimateRightOffset(int offset) { FAnimateRightOffset = offset; }

    // One tick of the moving image. At the end of a sweep it hides the image and rests for a
    // second without blocking; ticks during the rest are dropped.
    void AnimateStep();
    // The running animation thread, or nullptr.
    const TAnimateThread* AnimateThread() const { return FAnimateThread.get(); }

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Lays the fill out for FPosition; true when anything on screen changed.
    bool LayOut();
    void Relayout();
    void PostTick();
    void StopTicks();
    void EndRest();

    int FMax = 0;
    int FMin = 0;
    int FPosition = 0;
    bool FOpenAnimate = false;
    int FAnimateTop = 11;
    bool FAlwaysAnimate = false;
    int FAnimateRightOffset = 0;
    int FAnimateLimit = 0;
    std::unique_ptr<TAnimateThread> FAnimateThread;
    // Set by the animation thread when it posts a tick, cleared when the tick runs: a busy GUI
    // thread gets one waiting tick, not a pile.
    std::atomic<bool> FTickPending{false};
    TProgressMoveImage* FMoveImage;
    QTimer* FRestTimer;
};

// Adds the six items of the program's progress bars, with the pictures from ":/progress/", in
// the order TImageProgress expects. backgroundWidth is the width of the stretched background
// middle, which starts at x = 6.
void AddProgressPieces(TImageProgress* bar, int backgroundWidth);
