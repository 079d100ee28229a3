// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The pattern that is always in force: folders named WINDOWS are never scanned.
inline constexpr char16_t KWindowsPattern[] = u"/WINDOWS/";

// The scan pattern for one exclusion entry: ASCII letters upper-cased (other characters stay as
// they are) and a trailing "/", so that /Temp excludes /Temp/... but not /Temporary. An empty
// entry gives no pattern (an empty one would match every path): the result is then empty.
QString ExclusionPattern(const QString& entry);

// The scan's pattern list: "/WINDOWS/" first, then one pattern per non-empty entry.
QStringList ExclusionPatterns(const QStringList& entries);
