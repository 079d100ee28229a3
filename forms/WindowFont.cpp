// SPDX-License-Identifier: MIT
#include "forms/WindowFont.h"

#include <QFontInfo>

QFont WindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    if (QFontInfo(font).family() != QLatin1String("Tahoma")) {
        // Not installed: the system's own face at the same size, not a lookalike.
        font = QFont();
        font.setPixelSize(11);
    }
    return font;
}
