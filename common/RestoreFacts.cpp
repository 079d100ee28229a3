// SPDX-License-Identifier: MIT
#include "common/RestoreFacts.h"

#include "common/TextFile.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Written in the head line, and the highest version Load accepts. Raising it makes a program with
// a lower number treat the file as unusable and leave it alone on Save.
constexpr int KVersion = 1;
// The head line is this word, one blank and the version: "QuilletRestoreFacts 1". Load wants
// exactly two parts, so the word itself can hold no blank.
const QByteArray KMagic = QByteArrayLiteral("QuilletRestoreFacts");

// Encodes the bytes that have a meaning in a line (blank between fields, "=" after an attribute's
// name, "#" before the sum, "%" itself) and everything outside printable ASCII. "My Dir" becomes
// "My%20Dir", and a UTF-8 "é" becomes "%C3%A9".
QByteArray Escape(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    static const char* const hex = "0123456789ABCDEF";
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 is negative and would index `hex` out of
        // range.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || b == '%' || b == '=' || b == '#') {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes Escape. On false, `out` may hold the part decoded so far.
bool Unescape(QByteArrayView text, QByteArray& out)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits have to be there: in "%4" the size is 2 and i is 0, so 0 + 2 >= 2 refuses
        // it.
        if (i + 2 >= text.size())
            return false;
        bool ok = false;
        const int b = text.sliced(i + 1, 2).toByteArray().toInt(&ok, 16);
        if (!ok)
            return false;
        out += static_cast<char>(b);
        i += 2;
    }
    return true;
}

// A 16-bit CRC as four lower-case hex digits, padded so that 0x3f gives "003f". Body compares the
// text exactly, so padding and letter case are part of the format.
QByteArray Sum(QByteArrayView body)
{
    return QByteArray::number(qChecksum(body), 16).rightJustified(4, '0');
}

// The body of a sound line (without " #sum"); false when the sum is missing or wrong.
bool Body(QByteArrayView line, QByteArrayView& body)
{
    // The last mark is the sum's: Escape encodes "#", so no field can bring in a later one.
    const qsizetype mark = line.lastIndexOf(" #");
    if (mark < 0)
        return false;
    body = line.first(mark);
    return line.sliced(mark + 2) == Sum(body);
}

QByteArray Sealed(const QByteArray& body)
{
    return body + " #" + Sum(body);
}

// The part after the dot is a whole number of nanoseconds, not a decimal fraction: "5.7" is 5 s
// and 7 ns. Seconds are signed, so times before 1970 are kept.
bool ParseTime(QByteArrayView text, std::int64_t& sec, std::uint32_t& nsec)
{
    const qsizetype dot = text.indexOf('.');
    if (dot < 0)
        return false;
    bool ok1 = false, ok2 = false;
    sec = text.first(dot).toLongLong(&ok1);
    const qulonglong n = text.sliced(dot + 1).toULongLong(&ok2);
    nsec = static_cast<std::uint32_t>(n);
    // The range is checked on the 64-bit `n`, since 4294967296 narrowed to 32 bits would be 0 and
    // pass.
    return ok1 && ok2 && n < 1000000000;
}

} // namespace

// `body` is a view into the bytes of `line`, so it is valid only as long as they are.
bool TRestoreFacts::SealedBody(QByteArrayView line, QByteArrayView& body)
{
    return Body(line, body);
}

bool TRestoreFacts::UnescapeField(QByteArrayView text, QByteArray& out)
{
    return Unescape(text, out);
}

// Only the last suffix is replaced: "/d/a.b.ini" gives "/d/a.b.facts".
QString TRestoreFacts::PathFor(const QString& restoreFile)
{
    const QFileInfo info(restoreFile);
    return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".facts");
}

// ParseFolderLine reads these fields by position, so the two change together. The mode is octal
// (0755 is written "755"); attribute values are hex, as they may hold any bytes.
QByteArray TRestoreFacts::FolderLine(const QString& path, const platform::TFolderAttributes& a)
{
    QByteArray body = "F " + Escape(path.toUtf8()) + ' ' + QByteArray::number(a.FMode, 8) + ' ' +
                      QByteArray::number(a.FOwner) + ' ' + QByteArray::number(a.FGroup) + ' ' +
                      QByteArray::number(a.FAccessSec) + '.' + QByteArray::number(a.FAccessNsec) +
                      ' ' + QByteArray::number(a.FModifySec) + '.' +
                      QByteArray::number(a.FModifyNsec);
    for (const auto& [name, value] : a.FExtended)
        body += " x:" + Escape(QByteArray::fromStdString(name)) + '=' +
                QByteArray::fromStdString(value).toHex();
    return Sealed(body);
}

// `path` and `a` may be partly filled when this returns false; use them only on true.
bool TRestoreFacts::ParseFolderLine(const QByteArray& line, QString& path,
                                    platform::TFolderAttributes& a)
{
    QByteArrayView body;
    if (!Body(line, body))
        return false;
    const QList<QByteArray> fields = body.toByteArray().split(' ');
    // Seven fields are fixed: "F", path, mode, owner, group, access time and modify time. Any
    // further ones are extended attributes.
    if (fields.size() < 7 || fields[0] != "F")
        return false;
    QByteArray raw;
    if (!Unescape(fields[1], raw))
        return false;
    path = QString::fromUtf8(raw);
    // fromUtf8 puts a replacement character for invalid bytes, so converting back shows whether
    // the path is still the recorded one.
    if (path.toUtf8() != raw)
        return false;
    a = {};
    bool ok1 = false, ok2 = false, ok3 = false;
    a.FMode = fields[2].toUInt(&ok1, 8);
    a.FOwner = fields[3].toUInt(&ok2);
    a.FGroup = fields[4].toUInt(&ok3);
    // 07777 is the permission bits with setuid, setgid and sticky; a mode with file type bits is
    // refused.
    if (!ok1 || !ok2 || !ok3 || a.FMode > 07777 ||
        !ParseTime(fields[5], a.FAccessSec, a.FAccessNsec) ||
        !ParseTime(fields[6], a.FModifySec, a.FModifyNsec))
        return false;
    for (qsizetype i = 7; i < fields.size(); ++i) {
        const QByteArray& field = fields[i];
        const qsizetype eq = field.indexOf('=');
        if (!field.startsWith("x:") || eq < 0)
            return false;
        QByteArray name;
        // The field starts with "x:", so `eq` is at least 2 and the length cannot be negative. The
        // first "=" ends the name, as Escape encodes any within it.
        if (!Unescape(QByteArrayView(field).sliced(2, eq - 2), name) || name.isEmpty())
            return false;
        const QByteArray hex = field.sliced(eq + 1);
        const QByteArray value = QByteArray::fromHex(hex);
        // fromHex skips what is not a hex digit and pads an odd count, so "abc" would pass as
        // "0abc"; encoding the value again exposes both.
        if (value.toHex() != hex.toLower())
            return false;
        a.FExtended.emplace_back(name.toStdString(), value.toStdString());
    }
    std::sort(a.FExtended.begin(), a.FExtended.end());
    return true;
}

QByteArray TRestoreFacts::JunkLine(const TJunkRecord& r)
{
    const platform::TFileFacts& f = r.FFile.FFacts;
    // An empty text would leave an empty field, so "-" stands for it. A real name "-" is written
    // "%2D", because Escape leaves "-" as it is.
    const auto orDash = [](const std::string& text) {
        return text.empty()  ? QByteArray("-")
               : text == "-" ? QByteArray("%2D")
                             : Escape(QByteArray::fromStdString(text));
    };
    const QByteArray body =
        "J " + Escape(r.FFolder.toUtf8()) + ' ' + Escape(QByteArray::fromStdString(r.FFile.FName)) +
        ' ' + QByteArray::number(f.FDevice) + ' ' + QByteArray::number(f.FInode) + ' ' +
        QByteArray::number(f.FSize) + ' ' + QByteArray::number(f.FAccessSec) + '.' +
        QByteArray::number(f.FAccessNsec) + ' ' + QByteArray::number(f.FModifySec) + '.' +
        QByteArray::number(f.FModifyNsec) + ' ' + orDash(r.FEntry.FTrash) + ' ' +
        orDash(r.FEntry.FName);
    return Sealed(body);
}

bool TRestoreFacts::ParseJunkLine(const QByteArray& line, TJunkRecord& r)
{
    QByteArrayView body;
    if (!Body(line, body))
        return false;
    const QList<QByteArray> fields = body.toByteArray().split(' ');
    if (fields.size() != 10 || fields[0] != "J")
        return false;
    QByteArray folder, name, trash, entry;
    // Tested on the raw fields, since after Unescape a real name "-" looks the same as the mark
    // for none.
    const bool trashed = fields[8] != "-" && fields[9] != "-";
    if (!Unescape(fields[1], folder) || !Unescape(fields[2], name) || name.isEmpty() ||
        name.contains('/') || !Unescape(fields[8], trash) || !Unescape(fields[9], entry))
        return false;
    r = {};
    r.FFolder = QString::fromUtf8(folder);
    if (r.FFolder.toUtf8() != folder)
        return false;
    r.FFile.FName = name.toStdString();
    platform::TFileFacts& f = r.FFile.FFacts;
    bool ok1 = false, ok2 = false, ok3 = false;
    f.FDevice = fields[3].toULongLong(&ok1);
    f.FInode = fields[4].toULongLong(&ok2);
    f.FSize = fields[5].toULongLong(&ok3);
    if (!ok1 || !ok2 || !ok3 || !ParseTime(fields[6], f.FAccessSec, f.FAccessNsec) ||
        !ParseTime(fields[7], f.FModifySec, f.FModifyNsec))
        return false;
    // A Trash entry needs an absolute Trash path and a bare name; otherwise the whole record is
    // refused.
    if (trashed && (entry.contains('/') || !trash.startsWith('/')))
        return false;
    if (trashed) {
        r.FEntry.FTrash = trash.toStdString();
        r.FEntry.FName = entry.toStdString();
    }
    return true;
}

QList<TJunkRecord> TRestoreFacts::JunkOf(const QString& name) const
{
    const qsizetype i = Find(name);
    return i < 0 ? QList<TJunkRecord>() : FPoints[i].FJunk;
}

// Replaces the point's junk records as a whole. SetPoint erases the point along with its junk, so
// for a new point call SetPoint first and this after it.
void TRestoreFacts::SetJunk(const QString& name, const QList<TJunkRecord>& junk)
{
    qsizetype i = Find(name);
    if (i < 0) {
        if (junk.isEmpty())
            return;
        FPoints.append({name, name.toCaseFolded(), {}, {}, {}, {}});
        i = FPoints.size() - 1;
    }
    FPoints[i].FJunk = junk;
}

// Names are compared case-folded, so "Trip" and "TRIP" are one point. Where Load found several
// such points, the first one answers.
qsizetype TRestoreFacts::Find(const QString& name) const
{
    const QString folded = name.toCaseFolded();
    for (qsizetype i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].FFolded == folded)
            return i;
    return -1;
}

// False means only that something is there but cannot be read. A missing file, a foreign head line
// or a newer version returns true, and FState tells which case it was. A damaged record costs only
// itself, except a "P" line, which takes the records under it along.
bool TRestoreFacts::Load(const QString& path, QString* error)
{
    FPoints.clear();
    FNewer = false;
    const TFileState state = WholeFileState(path, error);
    if (state == TFileState::Missing) {
        FState = TState::Missing;
        return true;
    }
    QByteArray bytes;
    if (state != TFileState::Readable || !ReadWholeFile(path, bytes, error)) {
        FState = TState::Unusable;
        return false;
    }
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QList<QByteArray> head = lines.isEmpty() ? QList<QByteArray>() : lines[0].split(' ');
    bool ok = false;
    const int version = head.size() == 2 && head[0] == KMagic ? head[1].toInt(&ok) : 0;
    if (!ok || version < 1) {
        FState = TState::Unusable;
        return true;
    }
    if (version > KVersion) {
        FState = TState::Unusable;
        FNewer = true;
        return true;
    }
    FState = TState::Read;
    // Points into FPoints, whose append may move the elements, so it is set anew after each one.
    TPoint* current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        if (line.startsWith("P ")) {
            QByteArrayView body;
            QByteArray name;
            if (!Body(line, body) || !Unescape(body.sliced(2), name)) {
                current = nullptr; // its records cannot be told from another point's
                continue;
            }
            const QString text = QString::fromUtf8(name);
            FPoints.append({text, text.toCaseFolded(), {}, {}, {}, {}});
            current = &FPoints.back();
            continue;
        }
        if (current == nullptr)
            continue;
        if (line.startsWith("F ")) {
            QString folder;
            platform::TFolderAttributes a;
            // When a folder is listed twice the first record stays; in SetPoint the last one does.
            if (ParseFolderLine(line, folder, a) && !current->FFolders.contains(folder)) {
                current->FFolders.insert(folder, a);
                current->FOrder.append(folder);
            }
            continue;
        }
        if (line.startsWith("J ")) {
            TJunkRecord record;
            if (ParseJunkLine(line, record)) {
                current->FJunk.append(std::move(record));
                continue;
            } // else sound but of a form this version does not know: kept as it is
        }
        QByteArrayView body;
        // Lines of an unknown kind with a right sum are kept whole, so Save can write them back
        // unchanged.
        if (Body(line, body))
            current->FOthers.append(line);
    }
    return true;
}

// Each point is written as its "P" line, folders, junk and then the unknown lines. Lines that Load
// dropped are gone from the file after this.
bool TRestoreFacts::Save(const QString& path, QString* error) const
{
    if (FNewer)
        return true; // a newer program's records: not ours to rewrite
    QByteArray bytes = KMagic + ' ' + QByteArray::number(KVersion) + '\n';
    for (const TPoint& point : FPoints) {
        bytes += Sealed("P " + Escape(point.FName.toUtf8())) + '\n';
        // A QHash has no dependable order; FOrder keeps the folders in the order they were
        // recorded.
        for (const QString& folder : point.FOrder)
            bytes += FolderLine(folder, point.FFolders.value(folder)) + '\n';
        for (const TJunkRecord& record : point.FJunk)
            bytes += JunkLine(record) + '\n';
        for (const QByteArray& line : point.FOthers)
            bytes += line + '\n';
    }
    return WriteFileAtomically(path, bytes, error);
}

bool TRestoreFacts::HasPoint(const QString& name) const
{
    return Find(name) >= 0;
}

std::optional<platform::TFolderAttributes> TRestoreFacts::Of(const QString& name,
                                                             const QString& path) const
{
    const qsizetype i = Find(name);
    if (i < 0)
        return std::nullopt;
    const auto hit = FPoints[i].FFolders.constFind(path);
    if (hit == FPoints[i].FFolders.cend())
        return std::nullopt;
    return hit.value();
}

// The pointer goes into FPoints, so it must not be kept across a call that adds, replaces or
// removes points. Null means no such point, while an empty hash is a point without folder records.
const QHash<QString, platform::TFolderAttributes>*
TRestoreFacts::FoldersOf(const QString& name) const
{
    const qsizetype i = Find(name);
    return i < 0 ? nullptr : &FPoints[i].FFolders;
}

// Replaces the whole point, junk and unknown lines included; an empty list just erases it.
void TRestoreFacts::SetPoint(const QString& name,
                             const QList<std::pair<QString, platform::TFolderAttributes>>& folders)
{
    ErasePoint(name);
    if (folders.isEmpty())
        return;
    TPoint point{name, name.toCaseFolded(), {}, {}, {}, {}};
    for (const auto& [path, a] : folders) {
        if (!point.FFolders.contains(path))
            point.FOrder.append(path);
        point.FFolders.insert(path, a);
    }
    FPoints.append(std::move(point));
}

void TRestoreFacts::ErasePoint(const QString& name)
{
    // Loops because a loaded file may hold several points whose names fold alike; removing one
    // would bring the next to light.
    for (qsizetype i = Find(name); i >= 0; i = Find(name))
        FPoints.removeAt(i);
}

void TRestoreFacts::DropFolders(const QString& name, const QSet<QString>& paths)
{
    const qsizetype i = Find(name);
    if (i < 0)
        return;
    TPoint& point = FPoints[i];
    for (const QString& path : paths)
        point.FFolders.remove(path);
    point.FOrder.removeIf([&](const QString& path) { return paths.contains(path); });
    // The point goes only when nothing is left in it: junk records or unknown lines keep it even
    // without folders.
    if (point.FOrder.isEmpty() && point.FOthers.isEmpty() && point.FJunk.isEmpty())
        FPoints.removeAt(i);
}
