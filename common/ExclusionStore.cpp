// SPDX-License-Identifier: MIT
#include "common/ExclusionStore.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/StoreError.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"

#include <QFileInfo>

namespace {

// Reads, writes and updates the exclusion list in Exclusion.ini, turning each failure into a
// thrown TStoreError. RequirePath comes first in every operation, so an empty path stops it before
// the file is read, locked or written. UpdateExclusionList runs load, change and save under one
// lock, while LoadExclusionPatterns hands each line straight to AppendExclusionPattern.
QString RequirePath(const TAppFrame& frame)
{
    const QString path = ExclusionFilePath(frame);
    if (path.isEmpty()) {
        throw TStoreError(QStringLiteral("Exclusion.ini"),
                          QStringLiteral("the data folder cannot be found: neither "
                                         "XDG_CONFIG_HOME nor HOME names a folder"));
    }
    return path;
}

} // namespace

QString ExclusionFilePath(const TAppFrame& frame)
{
    return frame.StoreFilePath(QStringLiteral("Exclusion.ini"));
}

void LoadExclusionList(const TAppFrame& frame, QStringList& list)
{
    const QString path = RequirePath(frame);
    if (!QFileInfo::exists(path)) {
        list.clear();
        return;
    }
    // Read into a local list first, so that a failed read throws before `list` is touched.
    QStringList lines;
    QString error;
    if (!ReadTextFile(path, lines, &error))
        throw TStoreError(path, error);
    list = lines;
}

void LoadExclusionPatterns(const TAppFrame& frame, TPatternBytes& patterns)
{
    const QString path = RequirePath(frame);
    if (!QFileInfo::exists(path))
        return;
    // The file is read whole before its first line is handed on: a failed read appends nothing.
    QString error;
    if (!ReadTextFileLines(
            path, [&patterns](QStringView entry) { AppendExclusionPattern(patterns, entry); },
            &error))
        throw TStoreError(path, error);
}

void SaveExclusionList(const TAppFrame& frame, const QStringList& list)
{
    const QString path = RequirePath(frame);
    QString error;
    if (!WriteTextFile(path, list, &error))
        throw TStoreError(path, error);
}

QStringList UpdateExclusionList(const TAppFrame& frame,
                                const std::function<void(QStringList&)>& change)
{
    const QString path = RequirePath(frame);
    // Taken before the load and held until return: a list read earlier could miss another
    // process's entry, and the save would then drop it.
    const TStoreLock lock(path);
    if (lock.GaveUp())
        throw TStoreWaitGivenUp(path, lock.Error());
    if (!lock.Locked())
        throw TStoreError(path, lock.Error());
    QStringList list;
    LoadExclusionList(frame, list);
    // If `change` throws, the save is never reached and the file keeps its old content.
    change(list);
    SaveExclusionList(frame, list);
    return list;
}
