// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Widens the buttons, radio buttons, check boxes and labels of `window` that sit at fixed
// places (outside any layout) until their texts fit, as far as the room before the next control
// on the same row and the parent's right edge allows; a wrapped label widens until its lines fit
// its height. Never narrows a control. Run after translating a window. GUI thread.
void FitTranslatedTexts(QWidget* window);
