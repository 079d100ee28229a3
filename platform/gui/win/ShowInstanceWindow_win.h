// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

// The running copy's side of a second start on Windows: a hidden top-level window of the main
// window's class, which a second start finds by that class alone. WM_SHOWINSTANCE (WM_USER +
// 159, no data) and WM_COPYDATA (dwData the message number, the data the message's bytes as
// the single-instance protocol has them) are handed to `take` as those bytes; its answer is
// the message's result (TRUE: taken). A restore request (WM_SYSCOMMAND, SC_RESTORE) asks for
// the window to be shown, as WM_SHOWINSTANCE does. GUI thread.
class TShowInstanceWindow
{
public:
    using TTake = std::function<bool(const QByteArray& message)>;

    TShowInstanceWindow(const QString& windowClass, const QString& title, TTake take);
    ~TShowInstanceWindow();
    TShowInstanceWindow(const TShowInstanceWindow&) = delete;
    TShowInstanceWindow& operator=(const TShowInstanceWindow&) = delete;

    bool Created() const { return FWindow != nullptr; }
    // For the window procedure.
    bool Take(const QByteArray& message) const { return FTake(message); }

private:
    std::wstring FClass;
    void* FWindow = nullptr;
    TTake FTake;
};

// The second start's side: finds a top-level window of `windowClass` (retrying until
// `findTimeoutMs` have passed: the running copy holds the mutex before its window exists),
// restores it when minimised, lets it come to the foreground, and sends `message` (the plain
// show-instance message as WM_SHOWINSTANCE, the others through WM_COPYDATA), waiting up to
// `answerTimeoutMs` for it to be handled. False when no window was found, the message was not
// handled in time, or the window did not take it.
bool SendToShowInstanceWindow(const QString& windowClass, const QByteArray& message,
                              int findTimeoutMs, int answerTimeoutMs);
