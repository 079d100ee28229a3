// SPDX-License-Identifier: MIT
#include "tools/shared/ScanOutput.h"

#include "common/AppFrame_New.h"
#include "common/JunkStore.h"
#include "common/ScanResultRows.h"
#include "common/StoreError.h"
#include "common/TextFile.h"
#include "worker/ScanRoot.h"
#include "worker/Unit_ScanThread.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstring>

namespace {

// Formats a scan's findings for the command-line tools: rows go to the stream the caller gives, as
// text or JSON, while remarks on roots, unread folders and the junk list go to stderr. Text and
// JSON rows both come from BuildScanResultRows, and only the raw form prints the found list as it
// stands. Write results are not checked here: a failure stays in the stream's error flag, which
// OutputFailed reads for stdout, so a tool must call that after the last row.
void WriteBytes(std::FILE* out, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
}

// A NUL-ended row is the bare path, as find -print0 gives it, so that xargs -0 hands each
// folder over as it is; a line keeps its date.
void WriteLine(std::FILE* out, const QString& path, const QString& date, char end,
               qsizetype junk = -1)
{
    WriteBytes(out, QFile::encodeName(path));
    if (end != '\0') {
        std::fputc('\t', out);
        WriteBytes(out, date.toLatin1());
        // Minus one means the junk rule was off and leaves the column out; a count of 0 is still
        // printed.
        if (junk >= 0)
            std::fprintf(out, "\t%lld", static_cast<long long>(junk));
    }
    std::fputc(end, out);
}

// Clears from the cursor to the end of the line.
constexpr const char* KClearToEnd = "\x1b[K";

} // namespace

void WriteRawLines(std::FILE* out, const std::vector<TFoundFolder>& found, char end, bool junk)
{
    for (const TFoundFolder& folder : found)
        WriteLine(out, folder.FPath, folder.FDate, end,
                  junk ? static_cast<qsizetype>(folder.FJunk.size()) : -1);
}

void WriteRowLines(std::FILE* out, const std::vector<TFoundFolder>& found, char end, bool junk)
{
    for (const TScanResultRow& row : BuildScanResultRows(found))
        WriteLine(out, row.FPath, row.FDate, end, junk ? row.JunkCount() : -1);
}

void WriteRowJson(std::FILE* out, const std::vector<TFoundFolder>& found, bool junk)
{
    // Unlike the text forms, the whole array is built in memory before anything is written. An
    // empty scan still gives a valid, empty array.
    QJsonArray rows;
    for (const TScanResultRow& row : BuildScanResultRows(found)) {
        // A date that cannot be converted becomes null, so each row keeps the key "created_iso".
        const QString iso = IsoDate(row.FDate);
        QJsonObject item{{QStringLiteral("path"), row.FPath},
                         {QStringLiteral("name"), row.FName},
                         {QStringLiteral("created"), row.FDate},
                         {QStringLiteral("created_iso"),
                          iso.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(iso)}};
        if (junk)
            item.insert(QStringLiteral("junk"), row.JunkCount());
        rows.append(item);
    }
    WriteBytes(out, QJsonDocument(rows).toJson(QJsonDocument::Indented));
}

bool LoadJunkRule(TQuilletThread& worker, const char* program)
{
    QStringList patterns;
    try {
        LoadJunkList(TAppFrame(), patterns);
    } catch (const TStoreError& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return false;
    }
    // Set only after the list has loaded, so a failure leaves the worker's rule as it was.
    worker.FJunk = TJunkMatcher(patterns);
    return true;
}

QString IsoDate(const QString& scanDate)
{
    // "03/07/2021" gives "2021-03-07"; month 13 or an empty string gives an invalid date and so an
    // empty result.
    const QDate date = QDate::fromString(scanDate, QStringLiteral("MM/dd/yyyy"));
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

void WriteLiveProgress(std::FILE* out, int pos, int max, long long foldersRead,
                       long long emptyFound, const QString& folder, int columns)
{
    // The counter only estimates (a root with many sub-folders passes its share), so the shown
    // figure stops at 100.
    const long long percent = max > 0 ? std::clamp(100LL * pos / max, 0LL, 100LL) : 0;
    // The percentage is padded to three places so that the line does not shift as it grows. The
    // folder is joined on after the placeholders are filled, so a "%1" in its name stays as it is.
    QString text =
        QStringLiteral("%1% %2 read, %3 empty  ").arg(percent, 3).arg(foldersRead).arg(emptyFound) +
        folder;
    // One column stays free: writing the last one wraps the cursor on some terminals.
    const qsizetype width = (columns > 0 ? columns : 80) - 1;
    // Keeps the percentage (" 42% " is five characters) and the path's end; the counters go first.
    // With 80 columns, width is 79: 5 + 3 + 71. The lower bound on width keeps the length given to
    // right() positive.
    if (text.size() > width && width > 10)
        text = text.left(5) + QStringLiteral("...") + text.right(width - 8);
    std::fputc('\r', out);
    WriteBytes(out, text.toLocal8Bit());
    std::fputs(KClearToEnd, out);
    // The line has no newline, so a buffered stream could hold it back without this.
    std::fflush(out);
}

void EndLiveProgress(std::FILE* out)
{
    std::fputc('\r', out);
    std::fputs(KClearToEnd, out);
}

bool WritePassedOver(const TQuilletThread& worker, const char* program)
{
    for (const TQuilletThread::TPassedOver& p : worker.FPassedOver) {
        // Drops the closing slash for display, but leaves "/" whole, which would otherwise print
        // as nothing.
        const QString path = PrintableText(
            p.FPath.size() > 1 && p.FPath.endsWith(u'/') ? p.FPath.chopped(1) : p.FPath);
        const QByteArray bytes = QFile::encodeName(path);
        if (p.FError != 0)
            std::fprintf(stderr, "%s: cannot read %s: %s\n", program, bytes.constData(),
                         std::strerror(p.FError));
        else
            std::fprintf(stderr, "%s: skipped a name it cannot keep exactly in %s\n", program,
                         bytes.constData());
    }
    return !worker.FPassedOver.empty();
}

void WriteRootNotes(const QStringList& roots, const char* program)
{
    // Built once for all roots, since it looks up the user's standard folders and resolves links
    // on disk.
    const TFixedExclusion fixed = TFixedExclusion::ForThisUser();
    for (const QString& root : roots) {
        // Only informs: the root stays in the list and is scanned as given. NoteOf adds a missing
        // closing slash itself, so either form of a root works.
        const QString reason = FixedRootReason(fixed.NoteOf(root));
        const QString shown = root.size() > 1 && root.endsWith(u'/') ? root.chopped(1) : root;
        if (!reason.isEmpty())
            std::fprintf(stderr, "%s: %s: %s\n", program,
                         QFile::encodeName(PrintableText(shown)).constData(),
                         reason.toLocal8Bit().constData());
    }
}
