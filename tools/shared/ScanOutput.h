// SPDX-License-Identifier: MIT
#pragma once

#include "common/FoundFolder.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

class TQuilletThread;

// The ways the command-line tools print a finished scan, and its progress. Lines are streamed,
// so printing costs no memory beyond the scan's own list.

// Each found folder in the scan's own order: path (with its "/") TAB date, ended by `end`; with
// `end` NUL, the path alone.
// With `junk` (the junk rule was on), each line ends in a TAB and the folder's count of junk
// files, and each JSON row has "junk"; without it, nothing changes.
void WriteRawLines(std::FILE* out, const std::vector<TFoundFolder>& found, char end = '\n',
                   bool junk = false);
// The result list's rows: sorted, nested empty trees collapsed, path TAB date, ended by `end`;
// with `end` NUL, the path alone.
void WriteRowLines(std::FILE* out, const std::vector<TFoundFolder>& found, char end = '\n',
                   bool junk = false);
// The same rows as a JSON array of {path, name, created, created_iso}.
void WriteRowJson(std::FILE* out, const std::vector<TFoundFolder>& found, bool junk = false);

// Loads Junk.ini into the worker's junk rule; false, with the reason said on stderr under the
// name `program`, when it cannot be read.
bool LoadJunkRule(TQuilletThread& worker, const char* program);

// A scan date ("mm/dd/yyyy") as an ISO 8601 date ("yyyy-mm-dd"); empty when it is no valid date.
QString IsoDate(const QString& scanDate);

// The progress shown on a terminal while the scan runs: one line, rewritten in place, with the
// percentage (at most 100), the folders read and the empty ones found so far, and the folder
// being read, cut to `columns` (0: unknown).
void WriteLiveProgress(std::FILE* out, int pos, int max, long long foldersRead,
                       long long emptyFound, const QString& folder, int columns);
// Clears the live line, leaving the cursor at its start for what follows.
void EndLiveProgress(std::FILE* out);

// Prints what the last scan of `worker` passed over on stderr, one line each as find does,
// under the name `program`; true when there was any.
bool WritePassedOver(const TQuilletThread& worker, const char* program);
// For each root that the fixed exclusion keeps, one line on stderr naming it and saying why.
void WriteRootNotes(const QStringList& roots, const char* program);
