// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <cstdio>

// The three ways quillet-scan prints a finished scan. Lines are streamed, so printing costs no
// memory beyond the scan's own lists.

// Each found folder in the scan's own order: path (with its "/") TAB date.
void WriteRawLines(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates);
// The result list's rows: sorted, nested empty trees collapsed, path TAB date.
void WriteRowLines(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates);
// The same rows as a JSON array of {path, name, created}.
void WriteRowJson(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates);
