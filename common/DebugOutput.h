// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// The program's one category for debug output, off unless QT_LOGGING_RULES asks for it
// ("quillet.debug=true"). Any thread.
Q_DECLARE_LOGGING_CATEGORY(lcQuillet)
