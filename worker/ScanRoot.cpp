// SPDX-License-Identifier: MIT
#include "worker/ScanRoot.h"

#include "platform/fs/EntryName.h"
#include "platform/fs/FileSystemKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Vets a scan root, brings it to its real path and words the fixed exclusion's reason for keeping
// it. The three functions share no state and none calls another, so a caller combines them as it
// needs. The check tests the name before it asks about the filesystem, so a path that fails both
// comes back as NotHeldExactly.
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

QString RealScanRoot(const QString& root)
{
    const QString real = QFileInfo(root).canonicalFilePath();
    // The canonical path is empty when the folder does not exist or a link dangles. cleanPath then
    // works on the text alone: "/a/b/../c/" becomes "/a/c", with no link followed.
    return real.isEmpty() ? QDir::cleanPath(root) : real;
}

QString FixedRootReason(TFixedExclusion::TNote note)
{
    using TNote = TFixedExclusion::TNote;
    switch (note) {
    case TNote::None:
        break;
    case TNote::SystemFolder:
        return QStringLiteral("it is one of the system's own folders: nothing in it is reported "
                              "or removed");
    case TNote::InSystemFolder:
        return QStringLiteral("it lies inside one of the system's own folders: nothing in it is "
                              "reported or removed");
    case TNote::HomeFolder:
        return QStringLiteral("it is the home folder, which is never reported or removed itself, "
                              "nor are the desktop's own folders in it");
    case TNote::DesktopFolder:
        return QStringLiteral("it is one of the desktop's own folders, which is never reported "
                              "or removed itself");
    case TNote::DataFolder:
        return QStringLiteral("it holds or lies inside the program's data folder, which is never "
                              "reported or removed, nor are the folders above it");
    }
    // Reached for None, and for a value outside the enum; isEmpty() holds for the result.
    return {};
}
