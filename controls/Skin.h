// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

class QMainWindow;
class QPalette;

// The light-blue office look of the bars and the status bar. Window frames stay the window
// manager's; only the main window's menu bar, tool bar and status bar are styled. Under a dark
// palette the bars keep the palette's own colours: the light look would glare, and its dark
// blue text would be lost on a dark bar.
void ApplyOffice2007BlueSkin(QMainWindow* window);

// The dialogs' background: the skin's light blue under a light palette, else the palette's
// window colour.
QColor SkinWindowColour(const QPalette& palette);
