// SPDX-License-Identifier: MIT
// The trim of a deletion's restore point to the folders that went. A point can hold hundreds of
// thousands of folders and the trim runs while a stopped quillet-cli waits to exit, so the usual
// case works on the file's bytes in one pass: the deletion says, entry by entry, what went, and
// the section it wrote lists its entries in that order. Anything unusual (a UTF-16 file, a
// section edited by hand) takes the general route through the INI document.
#include "common/RestoreStore.h"

#include "common/ExtIniFiles.h"
#include "common/RestoreFacts.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"

#include <QAnyStringView>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool Fail(QString* error, const QString& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

QString WithPath(const QString& path, const QString& why)
{
    return why.startsWith(path) ? why : path + QStringLiteral(": ") + why;
}

// `bytes` without the ranges [start, next) of `drop`, which are in order and apart.
void CutRanges(QByteArray& bytes, const std::vector<std::pair<qsizetype, qsizetype>>& drop)
{
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype at = 0;
    for (const auto& [start, next] : drop) {
        out.append(QByteArrayView(bytes).sliced(at, start - at));
        at = next;
    }
    out.append(QByteArrayView(bytes).sliced(at));
    bytes = std::move(out);
}

QByteArrayView TrimmedBytes(QByteArrayView text)
{
    while (!text.isEmpty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text = text.sliced(1);
    while (!text.isEmpty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.chop(1);
    return text;
}

// Each line of `bytes` from `from` on, as [start, end) of its text and the start of the next
// line (after its CR LF, LF or CR), as the text readers split.
template <typename TVisit> void EachByteLine(const QByteArray& bytes, qsizetype from, TVisit visit)
{
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = from;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < size)
            next += data[next] == '\r' && next + 1 < size && data[next + 1] == '\n' ? 2 : 1;
        if (!visit(start, end, next))
            return;
        start = next;
    }
}

// Whether this process writes its files in UTF-8, so that a path compares with a value's bytes
// without encoding either.
bool LocaleIsUtf8()
{
    static const bool utf8 = [] {
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        return encoder.encode(QStringView(u"\u00e9\u4e2d")) == QByteArray("\xc3\xa9\xe4\xb8\xad");
    }();
    return utf8;
}

// The result of the one pass over Restore.ini.
enum class TPass
{
    Done,    // trimmed, or nothing to change; `bytes` holds what to write when it changed
    NotOurs, // no section of that name holds exactly what this deletion wrote
    General, // a case the pass does not handle: the general route decides
};

// Cuts the folders that stayed out of the first section `section` of `bytes`, when its entries
// are `recorded` in order. `changed` says whether `bytes` was rewritten.
TPass TrimPointBytes(QByteArray& bytes, const QString& section, const QStringList& recorded,
                     const std::vector<bool>& removed, bool& changed)
{
    changed = false;
    qsizetype mark = 0;
    const TTextEncoding encoding = DetectTextEncoding(bytes, &mark);
    if (!LocaleIsUtf8() && encoding != TTextEncoding::Utf8Bom)
        return TPass::General;
    if (encoding != TTextEncoding::Locale && encoding != TTextEncoding::Utf8Bom)
        return TPass::General;
    const QString wanted = section.toCaseFolded();
    qsizetype headerStart = -1; // the section's header line; -1 until found
    qsizetype sectionEnd = bytes.size();
    qsizetype entry = 0; // the next entry of `recorded` the section must hold
    bool mismatch = false;
    std::vector<std::pair<qsizetype, qsizetype>> drop; // byte ranges of the lines that go
    qsizetype kept = 0;
    EachByteLine(bytes, mark, [&](qsizetype start, qsizetype end, qsizetype next) {
        const QByteArrayView line = TrimmedBytes(QByteArrayView(bytes).sliced(start, end - start));
        if (line.isEmpty() || line.front() == ';')
            return true;
        if (line.front() == '[' && line.back() == ']') {
            if (headerStart >= 0) {
                sectionEnd = start;
                return false;
            }
            const QString name =
                TrimBlanks(QString::fromUtf8(line.sliced(1, line.size() - 2))).toString();
            if (name.toCaseFolded() == wanted)
                headerStart = start;
            return true;
        }
        if (headerStart < 0)
            return true;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || entry >= recorded.size() ||
            !QAnyStringView::equal(QUtf8StringView(TrimmedBytes(line.sliced(eq + 1))),
                                   QStringView(recorded[entry]))) {
            mismatch = true;
            return false;
        }
        if (removed[static_cast<std::size_t>(entry)])
            ++kept;
        else
            drop.emplace_back(start, next);
        ++entry;
        return true;
    });
    if (headerStart < 0)
        return TPass::NotOurs; // erased already, by the user or a restore
    if (mismatch || entry != recorded.size())
        return TPass::General; // repeated paths, or a section edited since: look closer
    if (drop.empty())
        return TPass::Done;
    if (kept == 0) {
        QByteArray out;
        out.reserve(bytes.size() - (sectionEnd - headerStart));
        out.append(QByteArrayView(bytes).first(headerStart));
        out.append(QByteArrayView(bytes).sliced(sectionEnd));
        bytes = std::move(out);
    } else {
        CutRanges(bytes, drop);
    }
    changed = true;
    return TPass::Done;
}

// The route for every file: the document loaded whole and the section compared as a set.
TPass TrimPointDocument(const QString& path, const QString& section, const QStringList& recorded,
                        const std::vector<bool>& removed, QSet<QString>& stayed, QString* error)
{
    TExtIniFile ini;
    QString why;
    if (!ini.LoadFromFile(path, &why)) {
        Fail(error, WithPath(path, why));
        return TPass::General;
    }
    const auto valueOf = [](const QString& line) {
        const qsizetype eq = line.indexOf(u'=');
        return eq < 0 ? QString() : line.sliced(eq + 1);
    };
    QStringList lines;
    ini.ReadSectionValues(section, lines);
    QSet<QString> held;
    for (const QString& line : std::as_const(lines))
        held.insert(valueOf(line));
    if (held != QSet<QString>(recorded.cbegin(), recorded.cend()))
        return TPass::NotOurs;
    for (qsizetype i = 0; i < recorded.size(); ++i)
        if (!removed[static_cast<std::size_t>(i)])
            stayed.insert(recorded[i]);
    // A path given twice was written once: it stayed when any of its entries did.
    const auto dropped = [&](const QString& line) {
        return line.contains(u'=') && stayed.contains(valueOf(line));
    };
    const qsizetype gone = std::count_if(lines.cbegin(), lines.cend(), dropped);
    if (gone == 0)
        return TPass::Done;
    if (gone == lines.size())
        ini.EraseSection(section);
    else
        ini.DeleteLinesWhere(section, dropped);
    if (!ini.SaveToFile(path, &why)) {
        Fail(error, WithPath(path, why));
        return TPass::General;
    }
    return TPass::Done;
}

// The name a sound "P" line of the companion opens.
bool SoundPointName(QByteArrayView line, QByteArray& name)
{
    QByteArrayView body;
    return TRestoreFacts::SealedBody(line, body) && body.size() >= 2 &&
           TRestoreFacts::UnescapeField(body.sliced(2), name);
}

// The companion trimmed as the point was, on its bytes: of the first records of `section` the
// folder lines of the entries that stayed go (its records follow the entries' order, skipping
// the folders it holds nothing of); the point's records all go when the point went. Lines of
// other kinds and other points stay byte for byte. False when the file is not one this pass
// reads through (the general route then trims it).
bool TrimFactsBytes(QByteArray& bytes, const QString& section, const QStringList& recorded,
                    const std::vector<bool>& removed, bool pointErased, bool& changed)
{
    changed = false;
    const qsizetype headEnd = bytes.indexOf('\n');
    QByteArray head = bytes.first(headEnd < 0 ? bytes.size() : headEnd);
    if (head.endsWith('\r'))
        head.chop(1);
    if (head != "QuilletRestoreFacts 1")
        return true; // unusable or newer: not ours to rewrite
    const QString wanted = section.toCaseFolded();
    std::vector<std::pair<qsizetype, qsizetype>> drop;
    bool inPoint = false;
    bool trimmedOne = false; // the first records of the point are behind
    qsizetype pointStart = -1, pointLines = 0, pointDropped = 0;
    qsizetype entry = 0;
    bool lost = false;
    QByteArray field;
    const auto closePoint = [&](qsizetype at) {
        if (inPoint && !pointErased && pointLines == pointDropped) {
            // Nothing of it left: its "P" line goes too, as the records' loader would drop it.
            while (!drop.empty() && drop.back().first >= pointStart)
                drop.pop_back();
            drop.emplace_back(pointStart, at);
        }
        inPoint = false;
    };
    EachByteLine(bytes, headEnd < 0 ? bytes.size() : headEnd + 1,
                 [&](qsizetype start, qsizetype end, qsizetype next) {
                     const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
                     if (line.startsWith("P ")) {
                         closePoint(start);
                         QByteArray name;
                         const bool named = SoundPointName(line, name);
                         if (named && QString::fromUtf8(name).toCaseFolded() == wanted &&
                             (pointErased || !trimmedOne)) {
                             inPoint = true;
                             trimmedOne = true;
                             pointStart = start;
                             pointLines = pointDropped = 0;
                             if (pointErased)
                                 drop.emplace_back(start, next);
                         }
                         return true;
                     }
                     if (!inPoint || line.isEmpty())
                         return true;
                     if (pointErased) {
                         drop.emplace_back(start, next);
                         return true;
                     }
                     ++pointLines;
                     if (!line.startsWith("F "))
                         return true;
                     const qsizetype blank = line.indexOf(' ', 2);
                     if (!TRestoreFacts::UnescapeField(
                             line.sliced(2, (blank < 0 ? line.size() : blank) - 2), field))
                         return true; // damaged: the loader drops it, and so may we
                     const QUtf8StringView path(field);
                     while (entry < recorded.size() &&
                            !QAnyStringView::equal(path, QStringView(recorded[entry])))
                         ++entry;
                     if (entry == recorded.size()) {
                         lost = true; // not in the entries' order: the general route
                         return false;
                     }
                     if (!removed[static_cast<std::size_t>(entry)]) {
                         drop.emplace_back(start, next);
                         ++pointDropped;
                     }
                     ++entry;
                     return true;
                 });
    if (lost)
        return false;
    closePoint(bytes.size());
    if (drop.empty())
        return true;
    CutRanges(bytes, drop);
    changed = true;
    return true;
}

// The companion beside the trimmed point. The point is right by now: records left over for
// folders that stayed are never read, so a companion that cannot be trimmed is left.
void TrimFacts(const QString& restoreFile, const QString& section, const QStringList& recorded,
               const std::vector<bool>& removed, bool pointErased)
{
    const QString factsPath = TRestoreFacts::PathFor(restoreFile);
    if (WholeFileState(factsPath) != TFileState::Readable)
        return;
    QByteArray bytes;
    if (!ReadWholeFile(factsPath, bytes))
        return;
    bool changed = false;
    if (TrimFactsBytes(bytes, section, recorded, removed, pointErased, changed)) {
        if (changed)
            WriteFileAtomically(factsPath, bytes);
        return;
    }
    TRestoreFacts facts;
    if (!facts.Load(factsPath) || facts.State() != TRestoreFacts::TState::Read ||
        !facts.HasPoint(section))
        return;
    QSet<QString> stayed;
    for (qsizetype i = 0; i < recorded.size(); ++i)
        if (!removed[static_cast<std::size_t>(i)])
            stayed.insert(recorded[i]);
    facts.DropFolders(section, stayed);
    facts.Save(factsPath);
}

} // namespace

bool DropFromRestorePoint(const TAppFrame& frame, const QString& section,
                          const QStringList& recorded, const std::vector<bool>& removed,
                          QString* error)
{
    if (static_cast<qsizetype>(removed.size()) != recorded.size())
        return Fail(error, QStringLiteral("the removal's record does not match the point's"));
    if (std::all_of(removed.cbegin(), removed.cend(), [](bool gone) { return gone; }))
        return true; // every folder went: the point already says so
    const QString path = RestoreFilePath(frame);
    if (path.isEmpty() || WholeFileState(path) == TFileState::Missing)
        return true; // no file: the point was erased with it, nothing left to trim
    const TStoreLock lock(path);
    if (!lock.Locked())
        return Fail(error, path + QStringLiteral(": ") + lock.Error());
    QByteArray bytes;
    QString why;
    if (!ReadWholeFile(path, bytes, &why))
        return Fail(error, WithPath(path, why));
    const bool nothingWent =
        std::none_of(removed.cbegin(), removed.cend(), [](bool gone) { return gone; });
    bool changed = false;
    TPass pass = TrimPointBytes(bytes, section, recorded, removed, changed);
    if (pass == TPass::Done && changed && !WriteFileAtomically(path, bytes, &why))
        return Fail(error, WithPath(path, why));
    if (pass == TPass::General) {
        QSet<QString> stayed;
        QString failed;
        pass = TrimPointDocument(path, section, recorded, removed, stayed, &failed);
        if (!failed.isEmpty())
            return Fail(error, failed);
        changed = pass == TPass::Done && !stayed.isEmpty();
    }
    if (pass == TPass::Done && changed)
        TrimFacts(path, section, recorded, removed, nothingWent);
    return true;
}
