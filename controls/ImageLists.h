// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The main window's two image lists, index for index, drawn as SVG files of our own and
// compiled into the GUI library's resources. An index outside a list gives a null icon.
QIcon ImageList_Tool(int index);   // 16 × 16, 17 images
QIcon ImageList_Tool24(int index); // 24 × 24, 4 images
// The program's own icon (window and desktop entry).
QIcon ProgramIcon();
