// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

// Tahoma at 11 pixels where it is installed, else the system's own sans face at that size.
QFont WindowFont();
