// SPDX-License-Identifier: MIT
#include "common/ScanChoices.h"

#include "common/AppFrame_New.h"
#include "common/ExtIniFiles.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"

namespace {

// Keeps one scan choice as "0" or "1" in Scan.ini. The read takes no lock and falls back to false;
// the write takes the lock, loads what is there, changes the one key and saves the file again.
const QString KSection = QStringLiteral("Scan");
const QString KJunk = QStringLiteral("Junk");

QString ChoicesPath(const TAppFrame& frame)
{
    return frame.StoreFilePath(QStringLiteral("Scan.ini"));
}

} // namespace

bool ReadScanJunkChoice(const TAppFrame& frame)
{
    const QString path = ChoicesPath(frame);
    TExtIniFile ini;
    if (path.isEmpty() || WholeFileState(path) != TFileState::Readable || !ini.LoadFromFile(path))
        return false;
    // A file without the key reads as "0", and so does not turn the choice on; " 1 " does, after
    // trimming.
    return ini.ReadString(KSection, KJunk, QStringLiteral("0")).trimmed() == u'1';
}

bool WriteScanJunkChoice(const TAppFrame& frame, bool on, QString* error)
{
    const QString path = ChoicesPath(frame);
    if (path.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("Scan.ini: no data folder");
        return false;
    }
    // Held from before the load until after the save, so no other holder of the lock can change
    // the file in between.
    const TStoreLock lock(path);
    if (!lock.Locked()) {
        if (error != nullptr)
            *error = path + QStringLiteral(": ") + lock.Error();
        return false;
    }
    TExtIniFile ini;
    // Other keys a later version keeps there stay as they are.
    if (WholeFileState(path) == TFileState::Readable && !ini.LoadFromFile(path, error))
        return false;
    ini.WriteString(KSection, KJunk, on ? QStringLiteral("1") : QStringLiteral("0"));
    return ini.SaveToFile(path, error);
}
