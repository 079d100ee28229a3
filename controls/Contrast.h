// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

class QPalette;

// The contrast ratio of two colours as the accessibility guidelines count it: 1 for equal
// colours up to 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// Whether `palette` is a dark one: its window colour darker than its window text.
bool PaletteIsDark(const QPalette& palette);

// Between `toward` and `behind`, the colour nearest to `behind` that still stands out from it
// by `ratio` (or `toward` itself when nothing nearer does).
QColor StandingOut(const QColor& toward, const QColor& behind, double ratio = 3.0);

// Puts a style over the application's that gives every tick box an outline that stands out
// from what lies behind it by at least 3:1; a dark desktop theme may draw it in nearly the
// colour of the row. Installing twice does nothing. GUI thread, before the windows are made.
void InstallContrastStyle();
