// SPDX-License-Identifier: MIT
#include "common/JunkStore.h"

#include "common/AppFrame_New.h"
#include "common/StoreError.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"

namespace {

// The store's file name in messages when there is no data folder to hold it.
QString RequirePath(const TAppFrame& frame)
{
    // LoadJunkList, SaveJunkList and UpdateJunkList all get their path here, so none of them hands
    // an empty path to the file functions.
    const QString path = JunkFilePath(frame);
    if (path.isEmpty())
        throw TStoreError(QStringLiteral("Junk.ini"), QStringLiteral("no data folder: neither "
                                                                     "XDG_CONFIG_HOME nor HOME "
                                                                     "names a folder"));
    return path;
}

} // namespace

// LoadJunkList gives this list while no file exists, so the first UpdateJunkList writes these
// names out together with its change. "._*" is the one entry with a wildcard.
QStringList DefaultJunkList()
{
    return {QStringLiteral("Thumbs.db"),   QStringLiteral("ehthumbs.db"),
            QStringLiteral("desktop.ini"), QStringLiteral(".DS_Store"),
            QStringLiteral("._*"),         QStringLiteral(".directory")};
}

QString JunkFilePath(const TAppFrame& frame)
{
    return frame.StoreFilePath(QStringLiteral("Junk.ini"));
}

void LoadJunkList(const TAppFrame& frame, QStringList& list)
{
    const QString path = RequirePath(frame);
    QString error;
    switch (WholeFileState(path, &error)) {
    case TFileState::Missing:
        list = DefaultJunkList();
        return;
    case TFileState::Unreadable:
        throw TStoreError(path, error);
    case TFileState::Readable:
        break;
    }
    // The entries are read into a local list, so a read that fails part way leaves the caller's
    // `list` untouched.
    QStringList lines;
    if (!ReadTextFile(path, lines, &error))
        throw TStoreError(path, error);
    list = lines;
}

void SaveJunkList(const TAppFrame& frame, const QStringList& list)
{
    const QString path = RequirePath(frame);
    QString error;
    if (!WriteTextFile(path, list, &error))
        throw TStoreError(path, error);
}

QStringList UpdateJunkList(const TAppFrame& frame, const std::function<void(QStringList&)>& change)
{
    const QString path = RequirePath(frame);
    QStringList list;
    // One lock spans the read, the edit and the write; with a lock for each step, a change saved
    // by another program in between would be lost. `change` runs while the lock is held, so it
    // should be short. If loading or `change` throws, the save is skipped.
    RunUnderStoreLock(path, [&] {
        LoadJunkList(frame, list);
        change(list);
        SaveJunkList(frame, list);
    });
    return list;
}

QString JunkPatternProblem(const QString& pattern)
{
    if (pattern.isEmpty())
        return QStringLiteral("an empty pattern names no file");
    if (pattern.contains(QLatin1Char('/')))
        return QStringLiteral("a pattern is matched against a file's name alone, which never "
                              "holds a \"/\"");
    if (!IsLineHeldExactly(pattern))
        return QStringLiteral("it holds characters that cannot be stored and given back "
                              "exactly");
    return {};
}
