// SPDX-License-Identifier: MIT
// The wizard started on a folder: what a user does by hand, choosing the folder and pressing
// Scan, so that every rule of the Scan button holds for it as well.
#include "forms/Unit_ScanWizard.h"

#include "common/Messages.h"
#include "forms/MessageBoxes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void TQuillet_FormScanWizard::StartOnFolder(const QString& folder, bool heldExactly)
{
    if (FScanning || !isVisible())
        return;
    RadioButton_ScanFolder->setChecked(true);
    RadioButton_ScanFolderClick();
    Edit_ScanPath->setText(folder);
    // The field drops line breaks: a path it changed would name another folder.
    if (!heldExactly || Edit_ScanPath->text() != folder) {
        Inform(this, windowTitle(), D_ScanFolderNotHeld + QStringLiteral("\n\n") + folder,
               QMessageBox::Warning);
        return;
    }
    if (ScanPathOf(folder).isEmpty()) {
        Inform(this, windowTitle(), D_ScanFolderMissing + QStringLiteral("\n\n") + folder,
               QMessageBox::Warning);
        return;
    }
    if (Button_Scan->isEnabled())
        Button_ScanClick();
}
