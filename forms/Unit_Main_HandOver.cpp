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

void TQuillet_FormMain::SetStartFolder(const QString& folder, bool heldExactly)
{
    FStartFolder = folder;
    FStartFolderExact = heldExactly;
}

void TQuillet_FormMain::QueueStartFolder()
{
    if (FStartFolder.isEmpty() || Quillet_FormScanWizard == nullptr)
        return;
    const QString folder = std::exchange(FStartFolder, QString());
    const bool exact = FStartFolderExact;
    // Once the wizard is shown and its modal loop runs, as when the user clicks Scan.
    const QPointer<TQuillet_FormScanWizard> wizard = Quillet_FormScanWizard;
    QTimer::singleShot(0, wizard, [wizard, folder, exact] {
        if (wizard)
            wizard->StartOnFolder(folder, exact);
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

void TQuillet_FormMain::ScanHandedFolder(const QString& folder, bool heldExactly)
{
    if (folder.isEmpty() || FClosed)
        return; // a closing copy scans nothing and says nothing
    if (IsBusy()) {
        ShowHandOverNote(D_HandOverBusy + QStringLiteral("\n\n") + folder);
        return;
    }
    if (!FActivationDone) {
        // The first activation is still to open the wizard: it opens it on this folder.
        SetStartFolder(folder, heldExactly);
        return;
    }
    if (Quillet_FormScanWizard != nullptr && Quillet_FormScanWizard->isVisible()) {
        Quillet_FormScanWizard->StartOnFolder(folder, heldExactly);
        return;
    }
    SetStartFolder(folder, heldExactly);
    dxBarButton_File_ScanClick();
}

void ConnectSecondStarts(TSingleInstance& instance, TQuillet_FormMain* main)
{
    QObject::connect(&instance, &TSingleInstance::ShowInstanceRequested, main,
                     &TQuillet_FormMain::ShowInstance);
    QObject::connect(&instance, &TSingleInstance::FolderHandedOver, main,
                     &TQuillet_FormMain::ScanHandedFolder, Qt::QueuedConnection);
    QObject::connect(&instance, &TSingleInstance::FolderTooLongHandedOver, main,
                     &TQuillet_FormMain::HandedFolderTooLong, Qt::QueuedConnection);
}
