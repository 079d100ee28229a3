// SPDX-License-Identifier: MIT
#pragma once

class QMainWindow;

// The light-blue office look of the bars and the status bar. Window frames stay the window
// manager's; only the main window's menu bar, tool bar and status bar are styled.
void ApplyOffice2007BlueSkin(QMainWindow* window);
