// SPDX-License-Identifier: MIT
#pragma once

#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// Opens a web address through the desktop's opener (xdg-open), watching it for up to `watchMs`
// while events run: an opener that cannot start, or that ends with a failure ("no method
// available" when no browser is set up), makes way for each program of `fallbacks` in turn,
// started detached with the address. An opener still running when the watch ends is opening a
// browser in its own time: it counts as opened and is left to run. False when nothing opened
// the address. Header-only, so that the About library, which may be released right after its
// call returns, runs it without leaving code of its own behind. Every program is started with
// an argument list, never through a shell. GUI thread.
inline bool OpenWebAddressWatched(const QString& address, const QString& opener,
                                  const QStringList& fallbacks, int watchMs = 3000)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(opener);
    process->setArguments({address});
    process->setStandardInputFile(QProcess::nullDevice());
    bool failed = false;
    {
        QEventLoop loop;
        QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(process.get(), &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // A timer of this scope: a single-shot one would outlive a released library's code.
        QTimer watch;
        watch.setSingleShot(true);
        QObject::connect(&watch, &QTimer::timeout, &loop, &QEventLoop::quit);
        watch.start(watchMs);
        process->start();
        if (process->state() != QProcess::NotRunning || process->error() != QProcess::FailedToStart)
            loop.exec();
        if (process->state() == QProcess::NotRunning)
            failed = process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0 ||
                     process->error() == QProcess::FailedToStart;
    }
    if (process->state() != QProcess::NotRunning) {
        // Still starting the browser: left to finish on its own (a QProcess kills its process
        // when it goes).
        process.release()->disconnect();
        return true;
    }
    if (!failed)
        return true;
    for (const QString& program : fallbacks)
        if (QProcess::startDetached(program, {address}))
            return true;
    return false;
}
