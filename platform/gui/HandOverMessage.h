// SPDX-License-Identifier: MIT
// The bytes of the show-instance messages a second start sends the running copy (their forms are
// told beside TSingleInstance): written here, and read back by the same rules on every system.
#pragma once

#include "platform/gui/SingleInstance.h"

#include <QByteArray>
#include <QList>

namespace handover {

inline constexpr qint64 KMessageSize = 4;
inline constexpr qint64 KFolderHeaderSize = 8; // number and length

QByteArray EncodedMessage(quint32 number = TSingleInstance::KShowInstanceMessage);
QByteArray EncodedFolderMessage(const QByteArray& folder);
QByteArray EncodedFoldersMessage(const QList<QByteArray>& folders);
// The whole message's length that `head` (its first bytes) announces; 0 when more bytes are needed
// to tell, -1 when it is no message.
qint64 MessageLength(const QByteArray& head);
// An absolute path of this system with no NUL byte.
bool IsFolderPath(const QByteArray& path);
// The folders a whole folder or folders message carries; false when one is not a folder path.
bool MessagePaths(const QByteArray& bytes, QList<QByteArray>& paths);

} // namespace handover
