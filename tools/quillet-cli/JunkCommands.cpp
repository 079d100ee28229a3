// SPDX-License-Identifier: MIT
// junk: the names of files that may count as nothing in a folder, kept in Junk.ini as the junk
// dialog keeps it. Every change is one locked read-modify-write.
#include "common/AppFrame_New.h"
#include "common/JunkStore.h"
#include "common/StoreError.h"
#include "tools/quillet-cli/CliSupport.h"
#include "tools/quillet-cli/Commands.h"

#include <QCommandLineParser>
#include <QJsonArray>

// Runs one action on the junk list: the first word names the action, list when there is none, and
// the remaining words go to that action's branch. The number of words is checked before the store
// is touched, so a malformed command line changes nothing. Changes are made in the callback given
// to UpdateJunkList, on the list that call hands over and not on a copy read earlier. A
// TStoreError from loading or updating reaches the one handler at the end and becomes a refusal.
int RunJunkCommand(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows or changes the junk list: patterns of file names (* ? [...], on the name alone, "
        "ignoring case) such as Thumbs.db that other systems leave in folders."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("list: print a JSON array."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("ACTION"),
                                 QStringLiteral("list (the default), add PATTERN..., remove "
                                                "PATTERN... or reset (to the defaults)."),
                                 QStringLiteral("[list | add PATTERN... | remove PATTERN... | "
                                                "reset]"));
    if (!ParseCommand(parser, args))
        return KExitRefused;
    QStringList words = parser.positionalArguments();
    // takeFirst also takes the action out of `words`, so what is left are patterns alone: "add a
    // b" leaves a and b.
    const QString action = words.isEmpty() ? QStringLiteral("list") : words.takeFirst();
    const TAppFrame frame;

    try {
        if (action == u"list") {
            if (!words.isEmpty())
                return Refuse(QStringLiteral("list takes no patterns"));
            QStringList list;
            LoadJunkList(frame, list);
            // --json matters only here; the other actions accept it and print nothing when they
            // succeed.
            if (parser.isSet(json))
                WriteJson(QJsonArray::fromStringList(list));
            else
                for (const QString& entry : list)
                    WritePathLine(stdout, entry);
            return KExitDone;
        }
        if (action == u"reset") {
            if (!words.isEmpty())
                return Refuse(QStringLiteral("reset takes no patterns"));
            UpdateJunkList(frame, [](QStringList& list) { list = DefaultJunkList(); });
            return KExitDone;
        }
        if (action == u"add") {
            if (words.isEmpty())
                return Refuse(QStringLiteral("add: no pattern given"));
            for (const QString& word : words) {
                // All words are tested before the update starts, so one bad pattern also keeps out
                // the good ones given before it.
                const QString problem = JunkPatternProblem(word);
                if (!problem.isEmpty())
                    return Refuse(QStringLiteral("add: \"%1\": %2").arg(word, problem));
            }
            // Appended in order; one already listed is not listed twice.
            UpdateJunkList(frame, [&words](QStringList& list) {
                for (const QString& word : words)
                    if (!list.contains(word))
                        list.append(word);
            });
            return KExitDone;
        }
        if (action == u"remove") {
            if (words.isEmpty())
                return Refuse(QStringLiteral("remove: no pattern given"));
            // Filled inside the callback and read after the update has returned. With A and B
            // listed, removing A and C takes A out, finds no C, puts the list back and refuses,
            // naming C.
            QStringList missing;
            UpdateJunkList(frame, [&](QStringList& list) {
                const QStringList before = list;
                for (const QString& word : words)
                    if (list.removeAll(word) == 0)
                        missing.append(word);
                if (!missing.isEmpty())
                    list = before; // all or nothing
            });
            if (!missing.isEmpty())
                return Refuse(QStringLiteral("remove: not in the junk list: ") +
                              missing.join(QStringLiteral(", ")));
            return KExitDone;
        }
    } catch (const TStoreError& e) {
        return Refuse(QString::fromStdString(e.what()));
    }
    // Reached only by an unknown action: each known one returns inside the try block.
    return Refuse(QStringLiteral("junk: unknown action \"%1\" (see --help)").arg(action));
}
