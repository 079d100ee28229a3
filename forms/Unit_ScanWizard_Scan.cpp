// SPDX-License-Identifier: MIT
// The scan wizard's Scan: the roots checked and told, the scan run, its rows handed to the main
// window.
#include "forms/Unit_ScanWizard.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/JunkStore.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/ScanChoices.h"
#include "common/StoreError.h"
#include "common/gui/PLanguageTranslate.h"
#include "controls/Contrast.h"
#include "controls/PImageProgress.h"
#include "forms/ListLayout.h"
#include "forms/LongJobNotice.h"
#include "forms/MessageBoxes.h"
#include "forms/ResponsiveWait.h"
#include "forms/ScanOutcome.h"
#include "forms/StackedButtons.h"
#include "forms/TextFit.h"
#include "forms/Unit_Main.h"
#include "forms/WindowFont.h"
#include "platform/FixedDrives.h"
#include "worker/ScanRoot.h"
#include "worker/Unit_ScanThread.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <utility>

// Runs one scan from the click on Scan to the result in the main window. Button_ScanClick()
// gathers the roots, lets RootsAccepted() refuse them at the first bad one, loads the junk
// patterns and has TellKeptRoots() announce what will be left out; up to there a return leaves the
// main list untouched. It then locks the controls, hands roots, exclusions and junk matcher to the
// worker and waits while events are still handled. Stop and close requests arrive during that wait
// as FAbortRequested and FClosePending, which are acted on after the controls are restored.
bool TQuillet_FormScanWizard::RootsAccepted(const QStringList& roots)
{
    for (const QString& root : roots) {
        const TScanRootVerdict verdict = CheckScanRoot(root);
        if (verdict == TScanRootVerdict::Accepted)
            continue;
        const QString& why =
            verdict == TScanRootVerdict::NotHeldExactly ? D_ScanFolderNotHeld : D_ScanFolderSystem;
        Inform(this, windowTitle(), why + QStringLiteral("\n\n") + root, QMessageBox::Warning);
        return false;
    }
    return true;
}

// Informs without refusing: the scan goes on after the boxes, one for each root with a note. The
// pointer is dereferenced after the switch, so a new note value needs its own case here.
void TQuillet_FormScanWizard::TellKeptRoots(const TFixedExclusion& fixed, const QStringList& roots)
{
    using TNote = TFixedExclusion::TNote;
    for (const QString& root : roots) {
        const QString* why = nullptr;
        switch (fixed.NoteOf(root)) {
        case TNote::None:
            continue;
        case TNote::SystemFolder:
            why = &D_ScanRootSystem;
            break;
        case TNote::InSystemFolder:
            why = &D_ScanRootInSystem;
            break;
        case TNote::HomeFolder:
            why = &D_ScanRootHome;
            break;
        case TNote::DesktopFolder:
            why = &D_ScanRootDesktop;
            break;
        case TNote::DataFolder:
            why = &D_ScanRootData;
            break;
        }
        Inform(this, windowTitle(), *why + QStringLiteral("\n\n") + root);
    }
}

void TQuillet_FormScanWizard::Button_ScanClick()
{
    TQuilletThread* worker = WorkerThread;
    TQuillet_FormMain* main = Quillet_FormMain;
    // The worker's fields are written below without a lock, so its last job must have ended.
    if (worker == nullptr || main == nullptr || !worker->FScanDone)
        return;
    const bool driveMode = RadioButton_ScanDrive->isChecked();
    QStringList roots;
    if (driveMode) {
        for (int i = 0; i < FDriveModel->rowCount(); ++i) {
            if (FDriveModel->item(i)->data(Qt::CheckStateRole).value<Qt::CheckState>() ==
                Qt::Checked)
                roots.append(FDriveRoots[i]);
        }
    } else {
        // Links resolved, so that every row names the folder the removal will find there.
        QString root = RealScanRoot(ScanPathOf(Edit_ScanPath->text()));
        // Folder roots get the same form as drive roots: "/home/u" becomes "/home/u/", while "/"
        // stays as it is.
        if (!root.endsWith(u'/'))
            root += u'/';
        roots.append(root);
        // A start on several folders scans the others with it, in one job.
        for (const QString& more : std::exchange(FMoreRoots, {}))
            if (more != root)
                roots.append(more);
    }
    if (!RootsAccepted(roots))
        return; // the list keeps its rows: nothing was scanned
    TJunkMatcher junk;
    if (CheckBox_ScanJunk->isChecked() && AppFrame != nullptr) {
        QStringList patterns;
        try {
            LoadJunkList(*AppFrame, patterns);
        } catch (const TStoreError& e) {
            // A list that cannot be read is not taken as empty: the scan waits for it.
            Inform(this, windowTitle(), QString::fromStdString(e.what()), QMessageBox::Warning);
            return;
        }
        junk = TJunkMatcher(patterns);
    }
    TellKeptRoots(worker->FFixedExclusion, roots);
    // From here on Close, Escape and the close box only ask for a stop; the wizard must not close
    // under this method.
    FScanning = true;
    main->ListView_Main->clearSelection();
    main->FListModel->Clear();
    worker->FScanRoots.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton_ScanDrive, ListView_Drive,
                                                      RadioButton_ScanFolder, Edit_ScanPath,
                                                      Button_SelectFolder, CheckBox_ScanJunk})
        w->setEnabled(false);
    // Everything the job reads is in place before RunJobResponsively() starts it.
    worker->FScanRoots = roots;
    worker->FExcludes = ExclusionPatterns(main->FExclusionList);
    worker->FJunk = std::move(junk);
    BringButtonToFront(Button_Stop, Button_Scan);
    imgProgressBar_Wizard_Main->setVisible(true);
    imgProgressBar_Wizard_Main->SetPosition(0);
    Label_Scanning->show();

    TJobWatch watch; // Stop, Close and the close box are handled while it waits
    watch.FStopRequested = [this] {
        return FAbortRequested;
    };
    watch.FProgress = [this](const TQuilletThread& w) {
        SetScanningText(w.CurrentPath());
        // Until the worker has a maximum the bar stays put, which also avoids a division by zero.
        const std::int32_t max = w.FProgressMax;
        if (max > 0) {
            // Position 30 of 40 gives 100 * 30 / 40 = 75; 36 of 40 gives 90 and is cut to 80. The
            // product is 64 bits wide, and the bar never moves back.
            qint64 p =
                static_cast<qint64>(imgProgressBar_Wizard_Main->Max()) * w.FProgressPos / max;
            p = std::min<qint64>(p, 80); // the walk fills at most four fifths of the bar
            if (p > imgProgressBar_Wizard_Main->Position())
                imgProgressBar_Wizard_Main->SetPosition(static_cast<int>(p));
        }
    };
    const TLongJobNotice notice;
    const TJobEnd end = RunJobResponsively(worker, TWorkerJob::Scan, watch);

    // A stop that arrives just as the job finishes still counts: its findings are not listed.
    if (end == TJobEnd::Finished && !FAbortRequested) {
        const int base = imgProgressBar_Wizard_Main->Position();
        const int rest = imgProgressBar_Wizard_Main->Max() - base;
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        // The rows fill what the walk left of the bar: from 80, row 5 of 10 gives 80 + 5 * 20 / 10
        // = 90. Handling events in between lets a Stop click change the callback's answer to
        // false.
        main->AddScanResults(worker->FFound, [&](int done, int total, const QString& path) {
            SetScanningText(path);
            imgProgressBar_Wizard_Main->SetPosition(
                base + static_cast<int>(static_cast<qint64>(done) * rest / total));
            // Let the window answer a few times a second, not per row.
            if (sinceEvents.elapsed() > 30) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
            return !FAbortRequested;
        });
    }

    RadioButton_ScanDrive->setEnabled(true);
    RadioButton_ScanFolder->setEnabled(true);
    CheckBox_ScanJunk->setEnabled(true);
    ListView_Drive->setEnabled(driveMode);
    Edit_ScanPath->setEnabled(!driveMode);
    Button_SelectFolder->setEnabled(!driveMode);
    Label_Scanning->hide();
    imgProgressBar_Wizard_Main->setVisible(false);
    imgProgressBar_Wizard_Main->setAccessibleName(QStringLiteral("Scan progress"));
    BringButtonToFront(Button_Scan, Button_Stop);
    // Cleared before UpdateScanButton(), which would otherwise keep Scan disabled, and before
    // reject(), which would put the closing off again.
    FScanning = false;
    UpdateScanButton();

    if (FAbortRequested || end == TJobEnd::WorkerGone) {
        // Reset so that the next scan is not stopped at its start. After a plain Stop the wizard
        // stays open.
        FAbortRequested = false;
        // Without its worker the program is closing: so does the wizard.
        if (FClosePending || end == TJobEnd::WorkerGone) {
            FClosePending = false;
            reject();
        }
        return;
    }
    // Every empty folder found, the ones inside a row's top folder too.
    qsizetype found = 0;
    // A row with three folders below it counts as four.
    for (const auto& row : main->FListModel->Rows())
        found += 1 + static_cast<qsizetype>(row.FBelow.size());
    const TScanOutcome outcome = ScanOutcome(found, worker->FPassedOver);
    notice.Finished(outcome.FLine);
    main->ShowOutcome(outcome.FLine, outcome.FDetails);
    accept();
}
