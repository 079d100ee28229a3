// SPDX-License-Identifier: MIT
// exclusions: the list of folders a scan never reports, kept in Exclusion.ini as the exclude
// command and the exclusion dialog keep it. Every change is one locked read-modify-write.
#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/StoreError.h"
#include "tools/quillet-cli/CliSupport.h"
#include "tools/quillet-cli/Commands.h"
#include "worker/ScanRoot.h"

#include <QCommandLineParser>
#include <QJsonArray>

// Takes the first positional word as the action and the rest as its paths, then runs one branch
// per action. Each branch checks its words before it touches the store, so a refused command line
// leaves the list as it was. The changing actions hand UpdateExclusionList a function that edits
// the list in place, while list only loads and prints. A TStoreError from any of these store calls
// ends in the one catch below and becomes a refusal with its text.
int RunExclusionsCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows or changes the exclusion list: folders (and everything below them) that a scan "
        "never reports."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("list: print a JSON array."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("ACTION"),
                                 QStringLiteral("list (the default), add PATH..., remove "
                                                "PATH... or clear."),
                                 QStringLiteral("[list | add PATH... | remove PATH... | clear]"));
    if (!ParseCommand(parser, args))
        return KExitRefused;
    // Once the action is taken off the front, words holds paths alone: "add a b" leaves a and b.
    // With no words at all the action is list.
    QStringList words = parser.positionalArguments();
    const QString action = words.isEmpty() ? QStringLiteral("list") : words.takeFirst();
    const TAppFrame frame;

    try {
        if (action == u"list") {
            if (!words.isEmpty())
                return Refuse(QStringLiteral("list takes no paths"));
            // An empty list still prints an array with --json, and prints no lines without it.
            QStringList list;
            LoadExclusionList(frame, list);
            if (parser.isSet(json))
                WriteJson(QJsonArray::fromStringList(list));
            else
                for (const QString& entry : list)
                    WritePathLine(stdout, entry);
            return KExitDone;
        }
        if (action == u"clear") {
            if (!words.isEmpty())
                return Refuse(QStringLiteral("clear takes no paths"));
            UpdateExclusionList(frame, [](QStringList& list) { list.clear(); });
            return KExitDone;
        }
        if (action == u"add") {
            if (words.isEmpty())
                return Refuse(QStringLiteral("add: no path given"));
            // Paths are collected here first and stored in one update after the loop, so if the
            // third of three is refused, the first two are not stored either.
            QStringList paths;
            for (const QString& word : words) {
                if (word.isEmpty())
                    return Refuse(QStringLiteral("add: an empty path would exclude nothing"));
                // Scans start from real paths, so an entry made through a link would match none.
                const QString path = RealScanRoot(AbsolutePath(word));
                if (!PathHeldExactly(path))
                    return Refuse(QStringLiteral("add: %1 holds characters that cannot be "
                                                 "stored and given back exactly")
                                      .arg(word));
                paths.append(path);
            }
            // As the exclude command: appended in order, a path already listed once more.
            UpdateExclusionList(frame, [&paths](QStringList& list) { list += paths; });
            return KExitDone;
        }
        if (action == u"remove") {
            if (words.isEmpty())
                return Refuse(QStringLiteral("remove: no path given"));
            // Filled inside the update and read after it returns, since that is how the function
            // passed in reports words that matched nothing.
            QStringList missing;
            UpdateExclusionList(frame, [&](QStringList& list) {
                const QStringList before = list;
                // removeAll takes out repeated entries too, so a path that was added twice is gone
                // after one remove. Run from /home/u, the word "docs" removes entries reading
                // "docs" as well as "/home/u/docs". An empty word is compared only as it stands
                // and is not resolved to a folder.
                for (const QString& word : words) {
                    // The entry as given, or the folder it names from here.
                    const qsizetype removed =
                        list.removeAll(word) +
                        (word.isEmpty() ? 0 : list.removeAll(AbsolutePath(word)));
                    if (removed == 0)
                        missing.append(word);
                }
                if (!missing.isEmpty())
                    list = before; // all or nothing
            });
            if (!missing.isEmpty())
                return Refuse(QStringLiteral("remove: not in the exclusion list: ") +
                              missing.join(QStringLiteral(", ")));
            return KExitDone;
        }
    } catch (const TStoreError& e) {
        return Refuse(QString::fromStdString(e.what()));
    }
    // Reached only for an action that matched no branch, because each branch and the catch return.
    return Refuse(QStringLiteral("exclusions: unknown action \"%1\" (see --help)").arg(action));
}
