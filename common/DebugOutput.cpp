// SPDX-License-Identifier: MIT
#include "common/DebugOutput.h"

// Defines the shared log category; QtInfoMsg leaves debug messages disabled by default.
Q_LOGGING_CATEGORY(lcQuillet, "quillet", QtInfoMsg)
