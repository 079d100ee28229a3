// SPDX-License-Identifier: MIT
// The main window started on a folder: from the command line, or handed over by a second
// start while this copy runs.
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_ScanWizard.h"
#include "platform/gui/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

void TQuillet_FormMain::SetStartFolders(const QList<THandedFolder>& folders)
{
    FStartFolders = folders;
}

void TQuillet_FormMain::QueueStartFolder()
{
    if (FStartFolders.isEmpty() || Quillet_FormScanWizard == nullptr || FStartQueued)
        return;
    FStartQueued = true;
    // Once the wizard is shown and its modal loop runs, as when the user clicks Scan; the
    // folders are taken then, so that those handed over meanwhile join the same scan.
    const QPointer<TQuillet_FormScanWizard> wizard = Quillet_FormScanWizard;
    const QPointer<TQuillet_FormMain> self = this;
    QTimer::singleShot(0, wizard, [wizard, self] {
        if (!self)
            return;
        self->FStartQueued = false;
        const QList<THandedFolder> folders = std::exchange(self->FStartFolders, {});
        if (wizard)
            wizard->StartOnFolders(folders);
    });
}

void TQuillet_FormMain::ShowHandOverNote(const QString& text)
{
    // One note, however many starts come meanwhile: it says what the last one brought.
    if (auto* shown = findChild<QMessageBox*>(QStringLiteral("MessageBox_HandOverBusy"));
        shown != nullptr && shown->isVisible()) {
        shown->setText(text); // it stays over the window that has just come forward
        return;
    }
    // Said without waiting for an answer: a job that runs goes on meanwhile.
    std::unique_ptr<QMessageBox> box = NewMessageBox(
        {this, QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, QMessageBox::Ok});
    box->setObjectName(QStringLiteral("MessageBox_HandOverBusy"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box.release()->show();
}

void TQuillet_FormMain::HandedFolderTooLong()
{
    if (!FClosed)
        ShowHandOverNote(D_HandOverTooLong);
}

bool TQuillet_FormMain::IsBusy() const
{
    const TQuilletThread* worker = WorkerThread;
    if (FClosed || worker == nullptr || AppFrame == nullptr || FCommandsLocked)
        return true;
    if (!worker->FScanDone || !worker->FDeleteDone || !worker->FRecreateDone)
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return false;
    return modal != Quillet_FormScanWizard || Quillet_FormScanWizard->Scanning();
}

void TQuillet_FormMain::ScanHandedFolders(const QList<THandedFolder>& folders)
{
    if (folders.isEmpty() || FClosed)
        return; // a closing copy scans nothing and says nothing
    if (FStartQueued) {
        // The wizard is about to start on the start folders: these join the same scan.
        FStartFolders += folders;
        return;
    }
    if (IsBusy()) {
        // One note, however many starts come meanwhile: it names every folder handed over.
        auto* shown = findChild<QMessageBox*>(QStringLiteral("MessageBox_HandOverBusy"));
        if (shown == nullptr || !shown->isVisible())
            FBusyFolders.clear();
        for (const THandedFolder& folder : folders)
            if (!FBusyFolders.contains(folder.FPath))
                FBusyFolders.append(folder.FPath);
        const QString text =
            D_HandOverBusy + QStringLiteral("\n\n") + FBusyFolders.join(QLatin1Char('\n'));
        ShowHandOverNote(D_HandOverBusy + QStringLiteral("\n\n") +
                         FBusyFolders.join(QLatin1Char('\n')));
        return;
    }
    if (!FActivationDone) {
        // The first activation is still to open the wizard: it opens it on these too.
        FStartFolders += folders;
        return;
    }
    if (Quillet_FormScanWizard != nullptr && Quillet_FormScanWizard->isVisible()) {
        Quillet_FormScanWizard->StartOnFolders(folders);
        return;
    }
    SetStartFolders(folders);
    dxBarButton_File_ScanClick();
}

void ConnectSecondStarts(TSingleInstance& instance, TQuillet_FormMain* main)
{
    QObject::connect(&instance, &TSingleInstance::ShowInstanceRequested, main,
                     &TQuillet_FormMain::ShowInstance);
    QObject::connect(&instance, &TSingleInstance::FoldersHandedOver, main,
                     &TQuillet_FormMain::ScanHandedFolders, Qt::QueuedConnection);
    QObject::connect(&instance, &TSingleInstance::FolderTooLongHandedOver, main,
                     &TQuillet_FormMain::HandedFolderTooLong, Qt::QueuedConnection);
}
