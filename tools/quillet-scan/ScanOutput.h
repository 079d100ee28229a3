// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringList>

// The three ways quillet-scan prints a finished scan, as bytes for standard output.

// Each found folder in the scan's own order: path (with its "/") TAB date.
QByteArray RawLines(const QStringList& foundPaths, const QStringList& foundDates);
// The result list's rows: sorted, nested empty trees collapsed, path TAB date.
QByteArray RowLines(const QStringList& foundPaths, const QStringList& foundDates);
// The same rows as a JSON array of {path, name, created}.
QByteArray RowJson(const QStringList& foundPaths, const QStringList& foundDates);
