// SPDX-License-Identifier: MIT
#pragma once

#include "common/RestoreStore.h"

#include <QList>

// Reads, before anything is removed, the attributes of each row's folder into its record: from
// the folder reached from "/" without following a link and only while it is still the folder
// the scan found (the identity the removal checks). A row whose folder is another one now, or
// cannot be opened, keeps no attributes; the removal leaves such a folder in place anyway.
void RecordFolderAttributes(QList<TRestoreRow>& rows);
