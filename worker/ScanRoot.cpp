// SPDX-License-Identifier: MIT
#include "worker/ScanRoot.h"

#include "platform/fs/EntryName.h"
#include "platform/fs/FileSystemKind.h"

#include <QFile>

TScanRootVerdict CheckScanRoot(const QString& root)
{
    const QByteArray bytes = QFile::encodeName(root);
    // A lone surrogate cannot be encoded and would come back as another name.
    if (!platform::IsPathHeldExactly(std::string_view(bytes.constData(), bytes.size())) ||
        QFile::decodeName(bytes) != root)
        return TScanRootVerdict::NotHeldExactly;
    if (platform::IsOnPseudoFilesystem(bytes.constData()))
        return TScanRootVerdict::PseudoFilesystem;
    return TScanRootVerdict::Accepted;
}
