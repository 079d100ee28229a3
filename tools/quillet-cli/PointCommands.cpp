// SPDX-License-Identifier: MIT
// points, show, restore and forget: the restore points of Restore.ini, as the restore dialog
// lists, shows, re-creates and erases them.
#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "common/RestoreStore.h"
#include "common/TextFile.h"
#include "tools/quillet-cli/CliSupport.h"
#include "tools/quillet-cli/Commands.h"
#include "worker/PointRestore.h"
#include "worker/Unit_ScanThread.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// Shared by points, show and restore; forget does not add it, so --json is an unknown option
// there. The same object registers the option and is asked for with isSet, which keeps the two
// from naming different options.
const QCommandLineOption KJson(QStringLiteral("json"), QStringLiteral("Print JSON."));

// Every restore point in file order (the oldest first), from one reading of the file. False
// with the reason when the file exists but cannot be read.
bool ReadPoints(QList<TRestorePoint>& points, QString& error)
{
    const QString path = RestoreFilePath(TAppFrame());
    // Tested first, since an empty path would otherwise look like a file that does not exist and
    // pass for an empty list.
    if (path.isEmpty()) {
        error = QStringLiteral("the data folder cannot be found: neither XDG_CONFIG_HOME nor "
                               "HOME names a folder");
        return false;
    }
    const QFileInfo info(path);
    // No file means no points yet: this succeeds and leaves `points` as the caller passed it,
    // empty in each command here.
    if (!info.exists())
        return true;
    // The reader takes an unreadable file for one without points; here that must be said.
    if (!info.isFile() || !info.isReadable()) {
        error = path + QStringLiteral(": not a readable file");
        return false;
    }
    points = ReadRestorePoints(path);
    return true;
}

// The point a user names by its number in the newest-first list or by its name; -1 when there
// is none, with the message printed.
qsizetype FindPoint(const QList<TRestorePoint>& points, const QString& which)
{
    bool isNumber = false;
    // The number is tried before the names, so where a point's name is itself a number in range,
    // the word means the position. A number out of range is still looked up as a name.
    const qsizetype number = which.toLongLong(&isNumber);
    // The file holds the oldest first and the user counts from the newest: with 5 points, 1 gives
    // index 4 and 5 gives index 0.
    if (isNumber && number >= 1 && number <= points.size())
        return points.size() - number;
    // Compares whole names, case included, starting from the oldest; of two equal names the older
    // point is taken.
    for (qsizetype i = 0; i < points.size(); ++i)
        if (points[i].FName == which)
            return i;
    Refuse(QStringLiteral("no restore point \"%1\" (see quillet-cli points)").arg(which));
    return -1;
}

// Parses a command that takes one N|NAME and reads the points; the index of the named one, or
// -1 with `exit` set.
qsizetype ParsePointCommand(QCommandLineParser& parser, const QStringList& args,
                            QList<TRestorePoint>& points, int& exit)
{
    // show, restore and forget get their POINT argument here. A command's own options must be
    // added to the parser before this call, because the parsing happens inside it.
    parser.addPositionalArgument(
        QStringLiteral("POINT"),
        QStringLiteral("The restore point's number in quillet-cli points (1 is the newest), or "
                       "its name."),
        QStringLiteral("N|NAME"));
    // Set once for all the failures below. It stays so on success too, so a caller may look at
    // `exit` only when the index is negative.
    exit = KExitRefused;
    if (!ParseCommand(parser, args))
        return -1;
    if (parser.positionalArguments().size() != 1) {
        Refuse(QStringLiteral("give one restore point (see --help)"));
        return -1;
    }
    QString error;
    if (!ReadPoints(points, error)) {
        Refuse(error);
        return -1;
    }
    // FindPoint has already printed its message when it gives -1, so the value is passed on as it
    // is.
    return FindPoint(points, parser.positionalArguments().constFirst());
}

// Seconds and nanoseconds as one decimal text. The fraction is padded to nine digits to keep its
// value: 12 s and 5000 ns give "12.000005000", where the bare digits would read as 12.5. It is
// text because a double cannot carry a present-day time to the nanosecond.
QString TimeText(std::int64_t sec, std::uint32_t nsec)
{
    return QString::number(sec) + u'.' + QString::number(nsec).rightJustified(9, u'0');
}

// What is recorded of each folder besides its path; null fields where nothing is.
QJsonArray JsonRecords(const TRestorePoint& point)
{
    QJsonArray array;
    for (const TRestoreFolder& folder : point.FFolders) {
        // JsonPaths is called with a single path and its one element taken, so that a path has the
        // same form here as in the path lists.
        QJsonObject record{{QStringLiteral("path"), JsonPaths({folder.FPath}).at(0)},
                           {QStringLiteral("attributesLost"), folder.FAttributesLost}};
        if (folder.FAttributes) {
            const platform::TFolderAttributes& a = *folder.FAttributes;
            // At least four octal digits, padded with zeros, as chmod takes them: a mode of 493
            // gives "0755".
            record.insert(QStringLiteral("mode"),
                          QStringLiteral("%1").arg(a.FMode, 4, 8, QChar(u'0')));
            record.insert(QStringLiteral("owner"), static_cast<qint64>(a.FOwner));
            record.insert(QStringLiteral("group"), static_cast<qint64>(a.FGroup));
            record.insert(QStringLiteral("accessTime"), TimeText(a.FAccessSec, a.FAccessNsec));
            record.insert(QStringLiteral("modifyTime"), TimeText(a.FModifySec, a.FModifyNsec));
            // Lists the names only; the value bound in the loop is not printed. An empty array
            // says that attributes were recorded with no extended ones among them.
            QJsonArray names;
            for (const auto& [name, value] : a.FExtended)
                names.append(QString::fromStdString(name));
            record.insert(QStringLiteral("extendedAttributes"), names);
        } else {
            // These keys stay present as null, so a reader can tell "nothing recorded" from a real
            // value such as owner 0. extendedAttributes is not among them and is absent in this
            // case.
            for (const char* key : {"mode", "owner", "group", "accessTime", "modifyTime"})
                record.insert(QLatin1String(key), QJsonValue::Null);
        }
        array.append(record);
    }
    return array;
}

// One object for each note: the folder's path and the note's lines, which the text output of
// restore prints as "not exact" rows.
QJsonArray JsonNotes(const QList<TRestoreNote>& notes)
{
    QJsonArray array;
    for (const TRestoreNote& note : notes)
        array.append(
            QJsonObject{{QStringLiteral("path"), JsonPaths({note.FPath}).at(0)},
                        {QStringLiteral("notGivenBack"), QJsonArray::fromStringList(note.FLines)}});
    return array;
}

} // namespace

// Reads the file once and goes through the points backwards, making JSON entries or text rows on
// the way. The number printed is the one FindPoint accepts, so both must count the same way.
int RunPointsCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the restore points, newest first, with their folder counts."));
    parser.addOption(KJson);
    if (!ParseCommand(parser, args))
        return KExitRefused;
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("points takes no arguments"));
    QList<TRestorePoint> points;
    QString error;
    if (!ReadPoints(points, error))
        return Refuse(error);

    QJsonArray array;
    // n is the user's number, counted from 1: with 3 points, n = 1 reads index 2, the newest, and
    // n = 3 reads index 0.
    for (qsizetype n = 1; n <= points.size(); ++n) {
        const TRestorePoint& point = points[points.size() - n];
        if (parser.isSet(KJson)) {
            array.append(QJsonObject{{QStringLiteral("number"), n},
                                     {QStringLiteral("name"), point.FName},
                                     {QStringLiteral("folders"), point.FFolders.size()}});
        } else {
            WriteText(stdout, QStringLiteral("%1  %2  (%3 %4)\n")
                                  .arg(n, 3)
                                  .arg(PrintableText(point.FName))
                                  .arg(point.FFolders.size())
                                  .arg(point.FFolders.size() == 1 ? QStringLiteral("folder")
                                                                  : QStringLiteral("folders")));
        }
    }
    // Having no points is a success in both forms. --json prints an empty array; the text form
    // leaves standard output empty and puts the remark on stderr, out of the way of a script that
    // reads the rows.
    if (parser.isSet(KJson))
        WriteJson(array);
    else if (points.isEmpty())
        std::fprintf(stderr, "quillet-cli: no restore points\n");
    return KExitDone;
}

// The text form gives the paths alone, one to a line; what was recorded of each folder is in the
// --json form only.
int RunShowCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the folders of one restore point."));
    parser.addOption(KJson);
    QList<TRestorePoint> points;
    int exit = KExitDone;
    const qsizetype i = ParsePointCommand(parser, args, points, exit);
    if (i < 0)
        return exit;
    const TRestorePoint& point = points[i];
    if (parser.isSet(KJson)) {
        // Turns the index back into the user's number, the reverse of FindPoint: index 4 of 5
        // points is number 1.
        WriteJson(QJsonObject{{QStringLiteral("number"), points.size() - i},
                              {QStringLiteral("name"), point.FName},
                              {QStringLiteral("folders"), JsonPaths(point.Paths())},
                              {QStringLiteral("records"), JsonRecords(point)}});
    } else {
        for (const QString& path : point.Paths())
            WritePathLine(stdout, path);
    }
    return KExitDone;
}

// Has the worker re-create the folders, waits for the job to end, then settles in turn what
// becomes of the point in the file, what is printed and which exit code is given. The worker's
// result fields are read only after WaitForJob has returned, when the job no longer writes them.
int RunRestoreCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Re-creates the folders of one restore point. The point is erased once every folder "
        "exists again, and kept otherwise."));
    parser.addOption(KJson);
    QList<TRestorePoint> points;
    int exit = KExitDone;
    const qsizetype i = ParsePointCommand(parser, args, points, exit);
    if (i < 0)
        return exit;
    const TRestorePoint point = points[i];

    TQuilletThread worker;
    worker.Initialize();
    // StartWorker and not worker.start(), as the wait below depends on the wake-up it arranges.
    // PrepareRestore hands the point over before StartRecreate sets the job going.
    StartWorker(worker);
    PrepareRestore(worker, point);
    worker.StartRecreate();
    const bool interrupted = WaitForJob(worker, worker.FRecreateDone);
    const QStringList failed = worker.FRecreateFailed;
    const QSet<QString> failedSet(failed.cbegin(), failed.cend());
    QStringList restored;
    // What the point lists less what failed, in the point's order: with a, b and c recorded and b
    // failed, this gives a and c.
    for (const QString& path : point.Paths())
        if (!failedSet.contains(path))
            restored.append(path);
    LoadDefaultMessages();
    // Notes do not keep the point from being erased. They are reported, and they decide the exit
    // code when nothing else did.
    const QList<TRestoreNote> notes = RestoreNotes(worker, point);

    // Only a point whose folders all exist again is erased; otherwise it stays for a retry.
    bool erased = false;
    QString eraseError;
    // A missed junk record keeps the point too, even when no folder failed.
    if (!interrupted && failed.isEmpty() && worker.FRecreateJunkMissed.isEmpty()) {
        erased = EraseRestorePoint(TAppFrame(), point.FName, &eraseError);
    } else if (!worker.FRecreateJunkMissed.isEmpty() || !point.FJunk.isEmpty()) {
        // The point stays for what is not back, and no longer names what is.
        QList<TJunkRecord> left;
        // Only the missed records are carried over: of three junk records with one missed, `left`
        // holds that one.
        for (const TQuilletThread::TJunkMiss& miss : worker.FRecreateJunkMissed)
            left.append(miss.FRecord);
        SetRestorePointJunk(RestoreFilePath(TAppFrame()), point.FName, left);
    }

    if (parser.isSet(KJson)) {
        WriteJson(QJsonObject{{QStringLiteral("point"), point.FName},
                              {QStringLiteral("restored"), JsonPaths(restored)},
                              {QStringLiteral("notRestored"), JsonPaths(failed)},
                              {QStringLiteral("notExact"), JsonNotes(notes)},
                              {QStringLiteral("erased"), erased},
                              {QStringLiteral("interrupted"), interrupted}});
    } else {
        // The row labels are all 14 characters wide, so that what follows them starts in one
        // column.
        for (const QString& path : restored) {
            WriteText(stdout, QStringLiteral("restored      "));
            WritePathLine(stdout, path);
        }
        for (const QString& path : failed) {
            WriteText(stdout, QStringLiteral("not restored  "));
            WritePathLine(stdout, path);
        }
        // One row for each line of a note, so a folder that lacks two things appears twice.
        for (const TRestoreNote& note : notes) {
            for (const QString& line : note.FLines) {
                WriteText(stdout, QStringLiteral("not exact     "));
                WriteText(stdout, PrintableText(line) + QStringLiteral(": "));
                WritePathLine(stdout, note.FPath);
            }
        }
        if (erased)
            WriteText(stdout,
                      QStringLiteral("restore point erased: %1\n").arg(PrintableText(point.FName)));
        else
            WriteText(stdout,
                      QStringLiteral("restore point kept: %1\n").arg(PrintableText(point.FName)));
    }
    // Flushed before anything goes to stderr, so that the report comes ahead of the message when
    // both streams lead to the same place.
    std::fflush(stdout);
    // The first condition that applies decides the exit code: an interrupt, then failed folders,
    // then a point that was not erased, then notes.
    if (interrupted) {
        std::fprintf(stderr, "quillet-cli: interrupted; the restore point is kept\n");
        ExitNow(KExitInterrupted);
    }
    if (!failed.isEmpty())
        return KExitPartly;
    if (!erased)
        return Refuse(QStringLiteral("every folder exists again, but the restore point cannot "
                                     "be erased: ") +
                      eraseError);
    return notes.isEmpty() ? KExitDone : KExitNotExact;
}

// Looks the point up by number or name, but erases by name only, so the erasing does not rest on
// the positions read here still being right. It does not ask first.
int RunForgetCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Erases one restore point."));
    QList<TRestorePoint> points;
    int exit = KExitDone;
    const qsizetype i = ParsePointCommand(parser, args, points, exit);
    if (i < 0)
        return exit;
    QString error;
    if (!EraseRestorePoint(TAppFrame(), points[i].FName, &error))
        return Refuse(QStringLiteral("the restore point cannot be erased: ") + error);
    WriteText(stdout,
              QStringLiteral("restore point erased: %1\n").arg(PrintableText(points[i].FName)));
    return KExitDone;
}
