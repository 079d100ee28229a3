// SPDX-License-Identifier: MIT
#include "forms/StackedButtons.h"

#include <QWidget>

void BringButtonToFront(QWidget* front, QWidget* behind)
{
    // Shown first: a focused button that is hidden hands its focus on to the one now in front.
    front->show();
    front->raise();
    behind->hide();
}
