// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <functional>

class TAppFrame;

// Junk.ini, beside Exclusion.ini in the data folder and kept the same way: one file-name
// pattern a line, CR LF, locale encoding, entries exactly as they are (not sorted, trimmed or
// de-duplicated). While the file does not exist the list is the default one; an empty list is
// a zero-byte file. GUI thread or a tool's main thread.

// The list a new user starts with: the files other systems leave in folders they showed.
QStringList DefaultJunkList();

// The file's path; building it creates the data folders where missing.
QString JunkFilePath(const TAppFrame& frame);

// Replaces `list` with the file's entries, or the defaults when there is no file. Throws
// TStoreError when something is there that cannot be read (a folder, a FIFO, no access),
// leaving `list` as it was, so that a later save cannot drop the entries the file still holds.
void LoadJunkList(const TAppFrame& frame, QStringList& list);

// Writes `list` atomically. Throws TStoreError when it cannot be written or an entry would not
// read back as it is; the old file then stays whole.
void SaveJunkList(const TAppFrame& frame, const QStringList& list);

// Reads the list, lets `change` edit it and writes it back, all under the file's lock. Returns
// the list as written. Throws as UpdateExclusionList does; the file then stays as it was.
QStringList UpdateJunkList(const TAppFrame& frame, const std::function<void(QStringList&)>& change);

// Why `pattern` cannot be a junk entry (empty, or it holds a "/", which no name does), or an
// empty string when it can. Text for a message.
QString JunkPatternProblem(const QString& pattern);
