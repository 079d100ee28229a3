// SPDX-License-Identifier: MIT
#include "forms/Unit_ScanWizard.h"

#include "forms/WindowFont.h"

TQuillet_FormScanWizard* Quillet_FormScanWizard = nullptr;

TQuillet_FormScanWizard::TQuillet_FormScanWizard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormScanWizard"));
    setWindowTitle(QStringLiteral("Corvana Quillet"));
    setFont(WindowFont());
    setFixedSize(592, 380); // a single border: not resizable
}
