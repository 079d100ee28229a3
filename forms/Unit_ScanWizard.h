// SPDX-License-Identifier: MIT
#pragma once

#include "platform/gui/SingleInstance.h"
#include "worker/FixedExclusion.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QStandardItemModel;
class QTreeView;
class TImageProgress;

// The scan wizard: the user chooses fixed drives or one folder, starts the scan, watches its
// progress and may stop it; a scan that ends without a stop puts its results into the main
// window's list and closes the wizard. Created hidden at start, after the main window, and shown
// modally by the scan command; it lives as long as the process. GUI thread.
class TQuillet_FormScanWizard : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormScanWizard(QWidget* parent = nullptr);

    QStringList FDriveCaptions; // row captions of the drive list, filled on show
    QStringList FDriveRoots;    // parallel: each drive's mount point with a trailing "/"
    bool FAbortRequested = false;

    QTreeView* ListView_Drive = nullptr;
    QStandardItemModel* FDriveModel = nullptr;
    QRadioButton* RadioButton_ScanDrive = nullptr;
    QRadioButton* RadioButton_ScanFolder = nullptr;
    // Files of the junk list count as nothing; kept in Scan.ini from one run to the next.
    QCheckBox* CheckBox_ScanJunk = nullptr;
    QLineEdit* Edit_ScanPath = nullptr;
    QPushButton* Button_SelectFolder = nullptr;
    QPushButton* Button_Scan = nullptr;
    QPushButton* Button_Stop = nullptr;
    QPushButton* Button_Close = nullptr;
    TImageProgress* imgProgressBar_Wizard_Main = nullptr;
    QLabel* Label_Scanning = nullptr;

    void RadioButton_ScanDriveClick();
    void RadioButton_ScanFolderClick();
    void ListView_DriveItemChecked();
    void ListView_DriveSelectItem(const QModelIndex& row);
    void Edit_ScanPathChange();
    void Button_SelectFolderClick();
    void Button_ScanClick();
    void Button_StopClick();
    void Button_CloseClick();

    // For a folder given at start or handed over by a second start, with the wizard shown and
    // no scan running: chooses folder mode with `folder` in the path field and presses Scan,
    // as the user would. A path that cannot be held exactly (`heldExactly` false, or a text the
    // field cannot take as it is) or that names no folder leaves the wizard on it and says why;
    // every other refusal is the Scan button's own.
    void StartOnFolder(const QString& folder, bool heldExactly = true)
    {
        StartOnFolders({{folder, heldExactly}});
    }
    // The same with several folders, scanned in one scan as the drive mode scans several
    // drives: those that cannot be scanned are named, with the reasons, in one note, and the
    // others are scanned (the path field shows the first of them). A folder inside another of
    // them is scanned with that one.
    void StartOnFolders(const QList<THandedFolder>& folders);
    bool Scanning() const { return FScanning; }

    // The existing folder `text` names (absolute, or from "~" for the home folder), made clean;
    // empty when it names none.
    static QString ScanPathOf(const QString& text);

    // Escape: as Close, a running scan is stopped first and the wizard closes once it has let go.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void FormShow();
    void ListFixedDrives();
    void SetScanningText(const QString& path);
    // Scan is enabled by the mode's rule, and only once the worker's last scan has ended.
    void UpdateScanButton();
    bool ModeAllowsScan() const;
    // Shows why the first refused root cannot be scanned; true when every root is accepted.
    bool RootsAccepted(const QStringList& roots);
    // Says, root by root, why the scan will find nothing of a root that `fixed` keeps (or only
    // what lies below it), before the scan starts.
    void TellKeptRoots(const TFixedExclusion& fixed, const QStringList& roots);

    bool FScanning = false;
    bool FClosePending = false;
    // The roots that the next Scan in folder mode takes beside the path field's folder: the
    // other folders of a start on several folders.
    QStringList FMoreRoots;
};

extern TQuillet_FormScanWizard* Quillet_FormScanWizard;
