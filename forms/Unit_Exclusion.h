// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// The exclusion dialog: shows and edits the exclusion list. Created hidden at start, after the main
// window, and shown modally when needed; it lives as long as the process. GUI thread.
class TQuillet_FormExclusion : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormExclusion(QWidget* parent = nullptr);
};

extern TQuillet_FormExclusion* Quillet_FormExclusion;
