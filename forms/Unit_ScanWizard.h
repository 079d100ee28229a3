// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// The scan wizard: chooses fixed drives or a folder and runs the scan. Created hidden at start,
// after the main window, and shown modally when needed; it lives as long as the process. GUI
// thread.
class TQuillet_FormScanWizard : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormScanWizard(QWidget* parent = nullptr);
};

extern TQuillet_FormScanWizard* Quillet_FormScanWizard;
