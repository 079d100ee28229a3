// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <functional>

class TAppFrame;
struct TPatternBytes;

// Exclusion.ini: a plain text file, one folder path per line (empty lines included), CR LF,
// locale encoding; an empty list is a zero-byte file. Entries are kept exactly as they are:
// not sorted, trimmed, de-duplicated or changed in case. GUI thread.

// The file's path; building it creates the data folders where missing.
QString ExclusionFilePath(const TAppFrame& frame);

// Replaces `list` with the file's entries; no file gives an empty list. Throws TStoreError when
// the file exists but cannot be read, leaving `list` as it was, so that a later save cannot
// drop the entries the file still holds.
void LoadExclusionList(const TAppFrame& frame, QStringList& list);

// Appends the scan's pattern of each of the file's entries to `patterns` (as
// AppendExclusionPattern makes it) without holding the entries themselves; no file appends
// nothing. Throws TStoreError as LoadExclusionList does, with `patterns` as it was.
void LoadExclusionPatterns(const TAppFrame& frame, TPatternBytes& patterns);

// Writes `list` to the file atomically. Throws TStoreError when it cannot be written, or an
// entry would not read back as it is (a control character such as a line feed, text the
// locale's encoding cannot carry); the old file then stays whole.
void SaveExclusionList(const TAppFrame& frame, const QStringList& list);

// Reads the file, lets `change` edit its entries and writes them back, all under the file's
// lock, so that entries another process added in the meantime are kept. Returns the list as
// written. Throws TStoreError when the file cannot be locked, read or written, and its
// TStoreWaitGivenUp when the user gave up waiting for another process's lock; the file then
// stays as it was.
QStringList UpdateExclusionList(const TAppFrame& frame,
                                const std::function<void(QStringList&)>& change);
