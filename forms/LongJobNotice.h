// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QString>

// The desktop notification at the end of a long job (a scan, a deletion, a restore): started
// with the job, told its outcome in one line when it has finished. The notification goes out
// only when the job ran longer than the threshold and, at its end, neither the main window nor
// one of its dialogs is the active window: the user is busy elsewhere. GUI thread.
class TLongJobNotice
{
public:
    TLongJobNotice();
    void Finished(const QString& outcome) const;

    // How long a job must run before its end is announced; 10 s unless a test sets another, and
    // 0 announces every job.
    static void SetThresholdMs(qint64 ms);
    static qint64 ThresholdMs();

private:
    QElapsedTimer FClock;
};

// A count as the notifications show it, with its digits in groups of three: "2 040".
QString GroupedCount(qint64 count);
// A notification text with its "%1" replaced by `count`; a translation without it stays as is.
QString NoticeLine(const QString& text, qint64 count);
// The same with `one` in place of `text` when the count is 1.
QString NoticeLine(const QString& text, const QString& one, qint64 count);
