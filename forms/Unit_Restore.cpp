// SPDX-License-Identifier: MIT
#include "forms/Unit_Restore.h"

#include "forms/WindowFont.h"

#include <QColor>
#include <QPalette>

TQuillet_FormRestore* Quillet_FormRestore = nullptr;

TQuillet_FormRestore::TQuillet_FormRestore(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormRestore"));
    setWindowTitle(QStringLiteral("Restore"));
    setFont(WindowFont());
    resize(494, 396);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(227, 239, 255));
    setPalette(palette);
    setAutoFillBackground(true);
}
