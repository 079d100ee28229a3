// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// The restore dialog: lists the restore points and re-creates their folders. Created hidden at
// start, after the main window, and shown modally when needed; it lives as long as the process. GUI
// thread.
class TQuillet_FormRestore : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormRestore(QWidget* parent = nullptr);
};

extern TQuillet_FormRestore* Quillet_FormRestore;
