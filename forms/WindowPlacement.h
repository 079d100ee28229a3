// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;

// Placing the program's windows. GUI thread.

// The top-left corner for a frame of `frame` size centred on `over` (halves truncated toward
// zero), moved into `available` as far as it goes; a frame larger than `available` keeps its
// top-left corner, where the title bar is, inside it. An empty `available` clamps nothing.
QPoint CentredTopLeft(QSize frame, const QRect& over, const QRect& available);

// Moves `window` so that its frame is centred on `over`, within the available area of the screen
// under the middle of `over`; a window too large for that area is first made to fit it, as far
// as its minimum size allows. Before the window manager has framed a window its frame is not
// known; the window is centred again, once, as soon as the frame turns out to differ.
void CentreWindow(QWidget* window, const QRect& over);
// The same over a rectangle that may move meanwhile (another window's frame): it is asked again
// when the window is centred anew.
void CentreWindow(QWidget* window, const std::function<QRect()>& over);

// The window's outer rectangle with the frame as the window system reports it now; the inside
// alone before the window manager has framed it.
QRect WindowFrame(const QWidget* window);
