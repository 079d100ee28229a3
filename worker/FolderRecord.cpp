// SPDX-License-Identifier: MIT
#include "worker/FolderRecord.h"

#include "platform/fs/FolderAttributes.h"
#include "platform/fs/FolderOps.h"

#include <QFile>

// Fills FAttributes of each row by opening its folder through the parent and accepting what was
// read only if the identity read with it equals FId; one parent opener serves the whole list.
void RecordFolderAttributes(QList<TRestoreRow>& rows)
{
    platform::TParentOpener parents;
    for (TRestoreRow& row : rows) {
        // Cleared first, so a row skipped or refused below ends without attributes, not with
        // earlier ones.
        row.FAttributes.reset();
        if (row.FId == platform::TFolderId{})
            continue;
        std::string name;
        const int parent = parents.OpenParent(QFile::encodeName(row.FPath).toStdString(), name);
        if (parent < 0)
            continue;
        const platform::TFileDescriptor fd = platform::OpenFolderAt(parent, name.c_str());
        platform::TFolderAttributes attributes;
        platform::TFolderId id;
        bool mountRoot = true;
        int code = 0;
        if (fd && platform::ReadFolderAttributes(fd.Get(), attributes, code, &id, &mountRoot) &&
            !mountRoot && id == row.FId)
            row.FAttributes = std::move(attributes);
    }
}
