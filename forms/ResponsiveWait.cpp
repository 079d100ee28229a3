// SPDX-License-Identifier: MIT
#include "forms/ResponsiveWait.h"

#include "common/Messages.h"
#include "worker/Unit_ScanThread.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A job's part of the worker's interface: its done flag and its start and stop operations.
struct TJobOps
{
    std::atomic<bool> TQuilletThread::*FDone;
    void (TQuilletThread::*FStart)();
    void (TQuilletThread::*FStop)();
};

TJobOps OpsOf(TWorkerJob job)
{
    using T = TQuilletThread;
    switch (job) {
    case TWorkerJob::Scan:
        return {&T::FScanDone, &T::StartScan, &T::StopScan};
    case TWorkerJob::Delete:
        return {&T::FDeleteDone, &T::StartDelete, &T::StopDelete};
    case TWorkerJob::Recreate:
        break;
    }
    return {&T::FRecreateDone, &T::StartRecreate, &T::StopRecreate};
}

} // namespace

void WaitResponsive(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TJobEnd RunJobResponsively(TQuilletThread* worker, TWorkerJob job, const TJobWatch& watch)
{
    // The main window may go (and free the worker) while events run.
    const QPointer<TQuilletThread> alive = worker;
    if (alive.isNull())
        return TJobEnd::WorkerGone;
    const TJobOps ops = OpsOf(job);
    const auto done = [&] {
        return ((*alive).*ops.FDone).load();
    };
    ((*alive).*ops.FStart)();
    TJobTurns turn(worker, watch);
    // Any callable may run events, so the worker is looked for again before each use.
    while (!alive.isNull() && !done()) {
        if (watch.FStopRequested && watch.FStopRequested()) {
            if (alive.isNull())
                return TJobEnd::WorkerGone;
            ((*alive).*ops.FStop)();
            // The job ends at its next entry.
            while (watch.FStopPollMs > 0 && !alive.isNull() && !done())
                WaitResponsive(watch.FStopPollMs);
            return alive.isNull() ? TJobEnd::WorkerGone : TJobEnd::Stopped;
        }
        if (!turn())
            return TJobEnd::WorkerGone;
    }
    return alive.isNull() ? TJobEnd::WorkerGone : TJobEnd::Finished;
}

TJobTurns::TJobTurns(TQuilletThread* worker, const TJobWatch& watch)
    : FWorker(worker), FWatch(watch)
{
    FSinceProgress.start();
}

bool TJobTurns::operator()()
{
    WaitResponsive(FWatch.FPollMs);
    if (FWorker.isNull())
        return false;
    if (FWatch.FProgress &&
        (FWatch.FProgressMs <= 0 || FSinceProgress.elapsed() >= FWatch.FProgressMs)) {
        FWatch.FProgress(*FWorker);
        FSinceProgress.restart();
    }
    return !FWorker.isNull();
}

namespace {

QList<QPointer<QDialog>> GShownNotes; // innermost last

// One wait: makes its note when the wait has gone on for a moment, drops it when it ends.
class TNoteWait : public TStoreLockWaiter::TWait
{
public:
    explicit TNoteWait(const QString& lockPath) : FLockPath(lockPath) {}
    ~TNoteWait() override
    {
        GShownNotes.removeAll(FNote);
        delete FNote.data();
    }

    bool Turn(qint64 waitedMs) override
    {
        if (FNote.isNull() && !FGaveUp && waitedMs >= TStoreLockNote::KNoteDelayMs)
            ShowNote();
        WaitResponsive(TStoreLockNote::KTurnMs);
        return !FGaveUp;
    }

private:
    void ShowNote()
    {
        QWidget* owner = QApplication::activeModalWidget();
        if (owner == nullptr)
            owner = QApplication::activeWindow();
        auto* note = new QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
        note->setObjectName(QStringLiteral("StoreLockNote"));
        note->setWindowTitle(QCoreApplication::applicationName());
        note->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(note);
        // The store's own name, not its lock file's: that is the file the user knows.
        QString store = FLockPath;
        if (store.endsWith(QStringLiteral(".lock")))
            store.chop(5);
        auto* text = new QLabel(D_StoreLockWait + u'\n' + store, note);
        text->setObjectName(QStringLiteral("Label_Wait"));
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        auto* giveUp = new QPushButton(D_StoreLockGiveUp, note);
        giveUp->setObjectName(QStringLiteral("Button_GiveUp"));
        layout->addWidget(giveUp, 0, Qt::AlignRight);
        QObject::connect(giveUp, &QPushButton::clicked, note, &QDialog::reject);
        // Escape and the close box give up as the button does.
        QObject::connect(note, &QDialog::rejected, note, [this] { FGaveUp = true; });
        FNote = note;
        GShownNotes.append(FNote);
        note->show();
    }

    QString FLockPath;
    QPointer<QDialog> FNote;
    bool FGaveUp = false;
};

} // namespace

std::unique_ptr<TStoreLockWaiter::TWait> TStoreLockNote::BeginWait(const QString& lockPath)
{
    return std::make_unique<TNoteWait>(lockPath);
}

QDialog* TStoreLockNote::ShownNote()
{
    GShownNotes.removeAll(nullptr);
    return GShownNotes.isEmpty() ? nullptr : GShownNotes.last().data();
}
