// SPDX-License-Identifier: MIT
#include "platform/gui/HandOverMessage.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace handover {

namespace {

void AppendNumber(QByteArray& bytes, quint32 number)
{
    char be[4];
    qToBigEndian(number, be);
    bytes.append(be, 4);
}

// The paths of a folders message's body, each checked as IsFolderPath; empty when the body is
// not a well-formed list of at least one path.
QList<QByteArray> FolderPaths(const QByteArray& body)
{
    QList<QByteArray> paths;
    qsizetype at = 0;
    while (at < body.size()) {
        if (body.size() - at < KMessageSize)
            return {};
        const quint32 length = qFromBigEndian<quint32>(body.constData() + at);
        at += KMessageSize;
        if (length == 0 || length > TSingleInstance::KMaxFolderBytes ||
            length > static_cast<quint32>(body.size() - at))
            return {};
        QByteArray path = body.mid(at, length);
        if (!IsFolderPath(path))
            return {};
        paths.append(std::move(path));
        at += length;
    }
    return paths;
}

} // namespace

QByteArray EncodedMessage(quint32 number)
{
    QByteArray bytes(KMessageSize, '\0');
    qToBigEndian(number, bytes.data());
    return bytes;
}

QByteArray EncodedFolderMessage(const QByteArray& folder)
{
    QByteArray bytes(KFolderHeaderSize, '\0');
    qToBigEndian(TSingleInstance::KShowFolderMessage, bytes.data());
    qToBigEndian(static_cast<quint32>(folder.size()), bytes.data() + KMessageSize);
    return bytes + folder;
}

// The folders message for `folders`, each a valid path that fits, as many as one message holds.
QByteArray EncodedFoldersMessage(const QList<QByteArray>& folders)
{
    QByteArray body;
    for (const QByteArray& folder : folders) {
        AppendNumber(body, static_cast<quint32>(folder.size()));
        body += folder;
    }
    QByteArray bytes;
    AppendNumber(bytes, TSingleInstance::KShowFoldersMessage);
    AppendNumber(bytes, static_cast<quint32>(body.size()));
    return bytes + body;
}

// What a message's first bytes say: how long the whole message is, 0 while that cannot be told
// yet, -1 when the bytes are no message.
qint64 MessageLength(const QByteArray& head)
{
    if (head.size() < KMessageSize)
        return 0;
    const quint32 number = qFromBigEndian<quint32>(head.constData());
    if (number == TSingleInstance::KShowInstanceMessage ||
        number == TSingleInstance::KFolderTooLongMessage)
        return KMessageSize;
    if (number != TSingleInstance::KShowFolderMessage &&
        number != TSingleInstance::KShowFoldersMessage)
        return -1;
    if (head.size() < KFolderHeaderSize)
        return 0;
    const quint32 length = qFromBigEndian<quint32>(head.constData() + KMessageSize);
    const quint32 most = number == TSingleInstance::KShowFolderMessage
                             ? TSingleInstance::KMaxFolderBytes
                             : TSingleInstance::KMaxFoldersBytes;
    if (length == 0 || length > most)
        return -1;
    return KFolderHeaderSize + length;
}

// A handed-over path is data: it only has to be a path at all; the window's rules for scan
// roots judge the rest.
bool IsFolderPath(const QByteArray& path)
{
#ifdef _WIN32
    return !path.contains('\0') && QDir::isAbsolutePath(QFile::decodeName(path));
#else
    return path.startsWith('/') && !path.contains('\0');
#endif
}

// The folders a whole message carries, into `paths`; false when a folder message's body is
// not well formed.
bool MessagePaths(const QByteArray& bytes, QList<QByteArray>& paths)
{
    paths.clear();
    if (bytes.size() <= KMessageSize)
        return true;
    const QByteArray body = bytes.mid(KFolderHeaderSize);
    if (qFromBigEndian<quint32>(bytes.constData()) == TSingleInstance::KShowFoldersMessage)
        paths = FolderPaths(body);
    else if (IsFolderPath(body))
        paths.append(body);
    return !paths.isEmpty();
}

} // namespace handover
