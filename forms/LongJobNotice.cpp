// SPDX-License-Identifier: MIT
#include "forms/LongJobNotice.h"

#include "forms/Unit_Main.h"
#include "platform/gui/DesktopNotification.h"

#include <QApplication>

namespace {

// Milliseconds, shared by all notices: a change also applies to jobs already running, since
// Finished reads it at the end.
qint64 Threshold = 10000;

// Whether the user looks at the program: its main window or one of the windows it owns.
bool ProgramIsActive()
{
    QWidget* active = QApplication::activeWindow();
    const QWidget* main = Quillet_FormMain;
    if (active == nullptr || main == nullptr)
        return false;
    // Climbs from the active window through its parents, so a dialog parented to the main window
    // counts, at whatever depth, while a window without such a parent does not.
    for (QWidget* w = active; w != nullptr; w = w->parentWidget())
        if (w == main)
            return true;
    return false;
}

} // namespace

TLongJobNotice::TLongJobNotice()
{
    FClock.start();
}

void TLongJobNotice::Finished(const QString& outcome) const
{
    // A job that took exactly the threshold stays silent. A threshold of 0 or less turns the time
    // test off, but an empty outcome or an active program still suppresses the notice.
    if ((Threshold > 0 && FClock.elapsed() <= Threshold) || outcome.isEmpty() || ProgramIsActive())
        return;
    ShowDesktopNotification(QStringLiteral("Quillet"), outcome);
}

void TLongJobNotice::SetThresholdMs(qint64 ms)
{
    Threshold = ms;
}

qint64 TLongJobNotice::ThresholdMs()
{
    return Threshold;
}

QString GroupedCount(qint64 count)
{
    QString digits = QString::number(count < 0 ? -count : count);
    // Works from the right so that earlier insertions do not shift later positions: 1234567 gets
    // blanks at 4 and then 1, giving 1 234 567. The sign is left out until the end.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return count < 0 ? u'-' + digits : digits;
}

QString NoticeLine(const QString& text, qint64 count)
{
    return QString(text).replace(QStringLiteral("%1"), GroupedCount(count));
}

QString NoticeLine(const QString& text, const QString& one, qint64 count)
{
    return NoticeLine(count == 1 ? one : text, count);
}
