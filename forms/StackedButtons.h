// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Two buttons that share one place by design (Scan and Stop, Restore and Stop): `front` is
// shown on top and `behind` is hidden, so the one out of sight takes no Tab stop, no key and no
// click. GUI thread.
void BringButtonToFront(QWidget* front, QWidget* behind);
