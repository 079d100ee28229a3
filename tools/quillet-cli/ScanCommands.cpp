// SPDX-License-Identifier: MIT
// scan and delete: the worker's scan, as the scan wizard runs it with the user's exclusion list,
// and the delete command's sequence on what it found.
#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/ExclusionStore.h"
#include "common/ScanResultRows.h"
#include "common/StoreError.h"
#include "common/TextFile.h"
#include "platform/Terminal.h"
#include "tools/quillet-cli/CliSupport.h"
#include "tools/quillet-cli/Commands.h"
#include "tools/shared/FoundFolders.h"
#include "tools/shared/ScanOutput.h"
#include "tools/shared/ToolStart.h"
#include "worker/FolderDeletion.h"
#include "worker/Unit_ScanThread.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// KExclude, KJson and KJunk serve both commands, KNull only scan. --exclude may be given several
// times; all its values are read together.
const QCommandLineOption KExclude(QStringLiteral("exclude"),
                                  QStringLiteral("Also leave out folders whose path holds ENTRY."),
                                  QStringLiteral("ENTRY"));
const QCommandLineOption KJson(QStringLiteral("json"), QStringLiteral("Print JSON."));
const QCommandLineOption KJunk(QStringLiteral("junk"),
                               QStringLiteral("Count the files of the junk list as nothing: "
                                              "folders holding only such files are found too "
                                              "(their junk files go to the Trash on delete)."));
const QCommandLineOption KNull(QStringLiteral("null"),
                               QStringLiteral("Print each folder's path alone, ended by a NUL "
                                              "byte (for xargs -0), without its date."));

// Readies `worker` for a scan (its input from the command line and the user's exclusion list)
// and starts its thread; false with the exit code in `exit` when the input cannot be built, and
// the thread is then not started.
bool StartScanWorker(const QCommandLineParser& parser, TQuilletThread& worker, int& exit)
{
    if (parser.positionalArguments().isEmpty()) {
        exit = Refuse(QStringLiteral("no folder given (see --help)"));
        return false;
    }
    QStringList roots;
    for (const QString& arg : parser.positionalArguments()) {
        QString error;
        // The first bad FOLDER ends the command before the worker is touched, so a scan does not
        // run on only some of the folders asked for.
        const QString root = FolderArgument(arg, &error);
        if (root.isEmpty()) {
            exit = Refuse(error);
            return false;
        }
        // Each root ends with one slash: "/home/u" becomes "/home/u/", and "/" stays as it is.
        // DropRoots compares found paths with these whole strings, so the form must stay the same
        // in both.
        roots.append(root.endsWith(u'/') ? root : root + u'/');
    }
    // Straight from the file into the patterns: a long list is never held as strings.
    TPatternBytes patterns = ExclusionPatterns(parser.values(KExclude));
    // A list that cannot be loaded refuses the command. Going on without it would find folders the
    // user has excluded, and delete could then remove them.
    try {
        LoadExclusionPatterns(TAppFrame(), patterns);
    } catch (const TStoreError& e) {
        exit = Refuse(QString::fromStdString(e.what()));
        return false;
    }
    WriteRootNotes(roots, "quillet-cli");
    worker.Initialize();
    // Without --junk the rule is not loaded. When loading fails, the command ends before the
    // thread has started.
    if (parser.isSet(KJunk) && !LoadJunkRule(worker, "quillet-cli")) {
        exit = KExitRefused;
        return false;
    }
    // The input is in place before the thread starts, so the worker cannot meet it half set.
    // `patterns` is moved from here and holds nothing to rely on afterwards.
    worker.FScanRoots = roots;
    worker.FExcludes = std::move(patterns);
    StartWorker(worker);
    return true;
}

// Runs the scan job to its end; true when it was interrupted.
bool Scan(TQuilletThread& worker)
{
    // StartScan only sets the job going. The worker's results may be read once WaitForJob returns,
    // interrupted or not, since the job has ended by then.
    worker.StartScan();
    return WaitForJob(worker, worker.FScanDone);
}

// The found folders at or below one of `only` (all of them when it is empty), in the scan's
// order. Overlapping roots find some folders twice: each is kept once.
std::vector<TFoundFolder> SelectFound(const TQuilletThread& worker, const QStringList& only)
{
    QStringList prefixes;
    for (const QString& path : only) {
        const QString clean = AbsolutePath(path);
        // The closing slash stops a match in the middle of a name: /a/b becomes "/a/b/", which
        // takes /a/b/ and /a/b/c/ but not /a/bc/. This counts on the found paths ending with a
        // slash too.
        prefixes.append(clean.endsWith(u'/') ? clean : clean + u'/');
    }
    std::vector<TFoundFolder> found;
    for (const TFoundFolder& folder : worker.FFound) {
        // Without prefixes everything is taken; with several, a match with one of them is enough.
        bool take = prefixes.isEmpty();
        for (const QString& prefix : prefixes)
            take = take || folder.FPath.startsWith(prefix);
        if (take)
            found.push_back(folder);
    }
    // Works on the selected copies; the worker's own list stays as the scan left it.
    DropRepeatedFolders(found);
    return found;
}

// Takes the scan's roots out of the found folders: the folders below them become the rows.
void DropRoots(const QStringList& roots, std::vector<TFoundFolder>& found)
{
    // Only exact matches go: with /a/ as a root, /a/ is dropped and /a/b/ stays.
    const QSet<QString> rootSet(roots.cbegin(), roots.cend());
    std::erase_if(found, [&rootSet](const TFoundFolder& f) { return rootSet.contains(f.FPath); });
}

// Turns the scan's form of a path into the one shown: "/a/b/" gives "/a/b". The size test keeps
// "/" from becoming an empty path.
QString WithoutSlash(QString path)
{
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Lists the rows on stderr and asks; true on y or yes.
bool AskToDelete(const std::vector<TScanResultRow>& rows)
{
    // The list and the question go to stderr, which leaves standard output to the report, possibly
    // JSON that a script reads.
    for (const TScanResultRow& row : rows)
        WritePathLine(stderr, row.FPath);
    std::fprintf(stderr,
                 "Delete these %zu empty folders (and the empty folders inside them)? "
                 "A restore point is recorded first. [y/N] ",
                 rows.size());
    std::fflush(stderr);
    std::string answer;
    // End of input or a failed read counts as no. So does Enter alone, as an empty answer is not
    // among those accepted below.
    if (!std::getline(std::cin, answer))
        return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

} // namespace

// Scans, writes what was found and then chooses the exit code. Once the worker has started, every
// way out is ExitNow, which does not return and does not spend time freeing a large result.
int RunScanCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the empty folders below each FOLDER as the program's scan finds "
                       "them, with the exclusion list applied. Changes nothing."));
    parser.addOptions({KJson, KNull, KExclude, KJunk});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan."),
                                 QStringLiteral("FOLDER..."));
    if (!ParseCommand(parser, args))
        return KExitRefused;
    if (parser.isSet(KNull) && parser.isSet(KJson)) {
        std::fprintf(stderr, "quillet-cli: --null applies to text rows, not to --json\n");
        return KExitRefused;
    }

    TQuilletThread worker;
    int exit = KExitDone;
    if (!StartScanWorker(parser, worker, exit))
        return exit;
    const bool interrupted = Scan(worker);
    // There is no --only here, so the empty list takes every folder; the call is still needed to
    // drop those found twice through overlapping roots.
    const std::vector<TFoundFolder> found = SelectFound(worker, {});
    const bool passedOver = WritePassedOver(worker, "quillet-cli");
    const bool junkOut = parser.isSet(KJunk);
    if (parser.isSet(KJson))
        WriteRowJson(stdout, found, junkOut);
    else
        WriteRowLines(stdout, found, parser.isSet(KNull) ? '\0' : '\n', junkOut);
    // A full disk must not pass for a complete (or an empty) result.
    if (OutputFailed())
        ExitNow(KExitWriteFailed);
    // An interrupted scan has still printed what it found up to then; the message and the exit
    // code are what mark the list as incomplete.
    if (interrupted) {
        std::fprintf(stderr, "quillet-cli: interrupted; the list above is partial\n");
        ExitNow(KExitInterrupted);
    }
    // Passed-over folders set the code only when the output was written and no interrupt came, as
    // both of those are dealt with above.
    ExitNow(passedOver ? KExitPassedOver : KExitDone);
}

namespace {

// Why a folder stayed, as quillet-cli says it.
QString MissText(const TRemovalMiss& miss)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later; the empty text at the end covers a value not listed. FError is read for Failed and
    // JunkNotMoved only, FName for the two junk kinds only.
    switch (miss.FKind) {
    case TRemovalMiss::TKind::NotEmpty:
        return QStringLiteral("not empty");
    case TRemovalMiss::TKind::Changed:
        return QStringLiteral("changed since the scan");
    case TRemovalMiss::TKind::Failed:
        return QString::fromLocal8Bit(std::strerror(miss.FError));
    case TRemovalMiss::TKind::NotReached:
        return QStringLiteral("not reached before the interrupt");
    case TRemovalMiss::TKind::JunkChanged:
        return QStringLiteral("junk file %1 changed since the scan")
            .arg(QString::fromStdString(miss.FName));
    case TRemovalMiss::TKind::JunkNotMoved:
        return QStringLiteral("junk file %1 could not go to the Trash: %2")
            .arg(QString::fromStdString(miss.FName),
                 QString::fromLocal8Bit(std::strerror(miss.FError)));
    }
    return {};
}

// The folders the removal had not come to when it was stopped, for the interrupt message; other
// kinds of miss are not counted.
qsizetype NotReachedCount(const TDeletionOutcome& outcome)
{
    qsizetype count = 0;
    for (const TRemovalMiss& miss : outcome.FWhy)
        count += miss.FKind == TRemovalMiss::TKind::NotReached ? 1 : 0;
    return count;
}

// The folders inside the rows, without the rows themselves: two rows with 3 and 0 folders below
// them give 3. ReportDeletion adds the number of rows to get the whole, here 5.
qsizetype BelowCount(const std::vector<TScanResultRow>& rows)
{
    qsizetype count = 0;
    for (const TScanResultRow& row : rows)
        count += row.FBelow.size();
    return count;
}

// What a deletion did, as quillet-cli says it; the exit status.
int ReportDeletion(const TDeletionOutcome& outcome, const std::vector<TScanResultRow>& rows,
                   bool json, bool passedOver, bool junk)
{
    // Comes before everything else: without a written point nothing was deleted, so there is no
    // removal to report.
    if (!outcome.FPointWritten)
        return Refuse(QStringLiteral("the restore point cannot be written; nothing was "
                                     "deleted: ") +
                      outcome.FPointError);

    // The removal went as reported; only the point could not be cut down to what went, so a
    // restore of it will find some of its folders in place.
    if (!outcome.FPointTrimmed)
        std::fprintf(stderr,
                     "quillet-cli: the restore point still lists folders that were not removed: "
                     "%s\n",
                     qPrintable(PrintableText(outcome.FPointError)));
    // Read once, so that the JSON field and the exit code agree even if a signal comes while the
    // report is being written.
    const bool interrupted = Interrupted();
    if (json) {
        QJsonObject why;
        for (const QString& path : outcome.FFailed)
            why.insert(path, MissText(outcome.FWhy.value(path)));
        QJsonObject result{{QStringLiteral("point"), outcome.FPointName},
                           {QStringLiteral("removed"), JsonPaths(outcome.FRemoved)},
                           {QStringLiteral("notRemoved"), JsonPaths(outcome.FFailed)},
                           {QStringLiteral("why"), why},
                           {QStringLiteral("interrupted"), interrupted}};
        // The key exists only with --junk; a reader of the JSON must not expect it otherwise.
        if (junk)
            result.insert(QStringLiteral("junkToTrash"), outcome.FJunkTrashed);
        WriteJson(result);
    } else {
        for (const QString& path : outcome.FRemoved) {
            WriteText(stdout, QStringLiteral("removed      "));
            WritePathLine(stdout, path);
        }
        for (const QString& path : outcome.FFailed) {
            WriteText(
                stdout,
                QStringLiteral("not removed  (%1)  ").arg(MissText(outcome.FWhy.value(path))));
            WritePathLine(stdout, path);
        }
        if (junk)
            WriteText(stdout,
                      QStringLiteral("to the Trash %1 junk files\n").arg(outcome.FJunkTrashed));
        WriteText(stdout, QStringLiteral("restore point: %1\n").arg(outcome.FPointName));
    }
    std::fflush(stdout);
    // An interrupt sets the exit code even when the removal had run to its end. FStopped only
    // chooses between the two messages.
    if (interrupted) {
        if (outcome.FStopped)
            std::fprintf(
                stderr,
                "quillet-cli: interrupted; %lld of the %lld folders to remove were not "
                "reached and are still there; the restore point holds the folders that "
                "went\n",
                static_cast<long long>(NotReachedCount(outcome)),
                static_cast<long long>(static_cast<qsizetype>(rows.size()) + BelowCount(rows)));
        else
            std::fprintf(stderr, "quillet-cli: interrupted after the removal had reached every "
                                 "folder\n");
        return InterruptedExit();
    }
    // A folder that stayed counts for more than one the scan passed over: with both, the code is
    // KExitPartly.
    if (!outcome.FFailed.isEmpty())
        return KExitPartly;
    return passedOver ? KExitPassedOver : KExitDone;
}

} // namespace

// Leads from the scan through selection, rows and question to the deletion. The order matters:
// refusals that need no scan come first, --only and --keep-roots narrow the found folders before
// the rows are built, and --dry-run leaves before the question, so it needs neither a terminal nor
// --yes.
int RunDeleteCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Scans each FOLDER, records a restore point, and removes the empty folders found (or "
        "those at or below an --only PATH). Only empty folders are ever removed."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("List every folder that would be removed and change nothing."));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 QStringLiteral("Do not ask before deleting."));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Delete only what was found at or below PATH."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption keepRoots(
        QStringLiteral("keep-roots"),
        QStringLiteral("Keep each FOLDER itself, even when it holds only empty folders; remove "
                       "only what is below it."));
    parser.addOptions({dryRun, yes, KJson, only, keepRoots, KExclude, KJunk});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan."),
                                 QStringLiteral("FOLDER..."));
    if (!ParseCommand(parser, args))
        return KExitRefused;
    const bool json = parser.isSet(KJson);
    // Refused before the scan, which can take long, so a script learns of it at once.
    if (!parser.isSet(yes) && !parser.isSet(dryRun) && !platform::IsTerminal(stdin))
        return Refuse(QStringLiteral("no terminal to ask on: give --yes to delete without "
                                     "asking, or --dry-run to see what would go"));

    TQuilletThread worker;
    int exit = KExitDone;
    if (!StartScanWorker(parser, worker, exit))
        return exit;
    // Unlike the scan command, which prints a partial list, this one does nothing with an
    // interrupted scan's result.
    if (Scan(worker)) {
        std::fprintf(stderr, "quillet-cli: interrupted during the scan; nothing was deleted\n");
        ExitNow(InterruptedExit());
    }

    // --only narrows the result and not the scan: each FOLDER is still scanned whole, and a PATH
    // where nothing was found selects nothing.
    std::vector<TFoundFolder> found = SelectFound(worker, parser.values(only));
    const bool passedOver = WritePassedOver(worker, "quillet-cli");
    if (parser.isSet(keepRoots))
        DropRoots(worker.FScanRoots, found);
    std::vector<TScanResultRow> rows = BuildScanResultRows(found);
    const bool junk = parser.isSet(KJunk);

    if (parser.isSet(dryRun)) {
        // Lists the found folders and not the rows, because a row also stands for the folders in
        // its FBelow and a dry run has to name each one.
        QStringList folders;
        for (const TFoundFolder& folder : found)
            folders.append(WithoutSlash(folder.FPath));
        // Sorted once the slashes are off, since they change the order: "/a-b/" sorts before
        // "/a/", but "/a" sorts before "/a-b".
        folders.sort();
        if (json) {
            WriteJson(QJsonObject{{QStringLiteral("dryRun"), true},
                                  {QStringLiteral("folders"), JsonPaths(folders)}});
        } else {
            for (const QString& path : folders)
                WritePathLine(stdout, path);
        }
        return passedOver ? KExitPassedOver : KExitDone;
    }
    // Can be reached although the scan found folders, when --only or --keep-roots took them all
    // out. The JSON has no "point" key here, as no restore point was made.
    if (rows.empty()) {
        if (json)
            WriteJson(QJsonObject{{QStringLiteral("removed"), QJsonArray()},
                                  {QStringLiteral("notRemoved"), QJsonArray()}});
        else
            std::fprintf(stderr, "quillet-cli: no empty folders found; nothing to delete\n");
        return passedOver ? KExitPassedOver : KExitDone;
    }
    // With --yes the question is not asked at all. An interrupt at the question can come back as a
    // no, so it is told apart here and gets its own exit code; a plain no ends as a success.
    if (!parser.isSet(yes) && !AskToDelete(rows)) {
        if (Interrupted())
            return InterruptedExit();
        std::fprintf(stderr, "quillet-cli: nothing deleted\n");
        return KExitDone;
    }

    // The question, or --yes, covers the list as a whole, so every row is marked.
    for (TScanResultRow& row : rows)
        row.FChecked = true;
    // The callback is one turn of the deletion's wait: WaitTurn sleeps until a job ends or a
    // signal comes. It passes an interrupt to the worker as a stop itself, which is why the
    // callback returns true in either case.
    const TDeletionOutcome outcome = RunFolderDeletion(worker, TAppFrame(), rows, [&worker] {
        WaitTurn(worker);
        return true;
    });
    // The report is written first, as the argument, and its result becomes the exit code; ExitNow
    // then ends the process without freeing the scan's result.
    ExitNow(ReportDeletion(outcome, rows, json, passedOver, junk));
}
