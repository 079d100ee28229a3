// SPDX-License-Identifier: MIT
#include "forms/Unit_Exclusion.h"

#include "forms/WindowFont.h"

#include <QColor>
#include <QPalette>

TQuillet_FormExclusion* Quillet_FormExclusion = nullptr;

TQuillet_FormExclusion::TQuillet_FormExclusion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormExclusion"));
    setWindowTitle(QStringLiteral("Excluded Folders"));
    setFont(WindowFont());
    resize(425, 376);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(227, 239, 255));
    setPalette(palette);
    setAutoFillBackground(true);
}
