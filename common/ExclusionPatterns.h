// SPDX-License-Identifier: MIT
#pragma once

#include "common/ExclusionMatcher.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The pattern that is always in force: folders named WINDOWS are never scanned.
inline constexpr char16_t KWindowsPattern[] = u"/WINDOWS/";

// The scan pattern for one exclusion entry: ASCII letters upper-cased (other characters stay as
// they are) and a trailing "/", so that /Temp excludes /Temp/... but not /Temporary. An empty
// entry gives no pattern (an empty one would match every path): the result is then empty.
QString ExclusionPattern(const QString& entry);

// Appends the pattern of `entry` (as ExclusionPattern makes it) to `patterns` in the path's own
// encoding, as the scan matches it; an empty entry appends nothing.
void AppendExclusionPattern(TPatternBytes& patterns, QStringView entry);

// The scan's patterns: "/WINDOWS/" first, then one pattern per non-empty entry.
TPatternBytes ExclusionPatterns(const QStringList& entries);
