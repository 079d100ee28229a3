// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Tells `widget` that the pointer has left it when the pointer is not over it any more: a
// pop-up or a modal dialog that held the pointer keeps the leaving from it, and its hover look
// would stay until the pointer passes over it again. GUI thread.
void ForgetStaleHover(QWidget* widget);
