// SPDX-License-Identifier: MIT
// quillet-cli: Quillet's scan, delete, restore points, exclusion and junk lists from a terminal, on
// the same worker, store files and locks as the program, so both can run at once.
#include "tools/quillet-cli/CliSupport.h"
#include "tools/quillet-cli/Commands.h"
#include "tools/shared/ToolStart.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

// Turns a command line into one call of a command function. After the common start, main answers
// help and version itself, refuses arguments whose bytes do not survive Qt's decoding, and looks
// the first argument up in a table of names and functions. The function found gets the remaining
// arguments, and its result goes through FinalExit to become the process status.
const char KUsage[] = "Usage: quillet-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
                      "\n"
                      "Commands:\n"
                      "  scan [--json] [--exclude E]... FOLDER...\n"
                      "      list the empty folders below each FOLDER\n"
                      "  delete [--dry-run] [--yes] [--json] [--only PATH]... [--keep-roots]\n"
                      "         [--exclude E]... FOLDER...\n"
                      "      scan, record a restore point, and remove the empty folders found;\n"
                      "      a FOLDER holding only empty folders goes too, unless --keep-roots\n"
                      "  points [--json]          the restore points, newest first\n"
                      "  show [--json] N|NAME     the folders of one restore point\n"
                      "  restore [--json] N|NAME  re-create the folders of one restore point\n"
                      "  forget N|NAME            erase one restore point\n"
                      "  exclusions [list [--json] | add PATH... | remove PATH... | clear]\n"
                      "      the folders that a scan never reports\n"
                      "  junk [list [--json] | add PATTERN... | remove PATTERN... | reset]\n"
                      "      the file names (such as Thumbs.db) that may count as nothing\n"
                      "\n"
                      "Run quillet-cli COMMAND --help for a command's options.\n"
                      "Exit status: 0 done; 1 done, but some folders could not be removed or\n"
                      "re-created, or the result could not be written; 2 bad arguments or a\n"
                      "store that cannot be written (nothing changed); 3 done, but the scan\n"
                      "passed over folders it could not read (each named on stderr); 4\n"
                      "restored, but some folders without all of their attributes (each\n"
                      "named); 130 interrupted.\n";

struct TCommand
{
    const char* FName;
    // Gets the arguments with the full command name in first place, where a program name normally
    // stands, and returns the status that main hands to FinalExit.
    int (*FRun)(const QStringList&);
};

// Names match whole and case-sensitively. The usage text above is not built from this table, so a
// new command needs an entry in both.
const TCommand KCommands[] = {
    {"scan", RunScanCommand},
    {"delete", RunDeleteCommand},
    {"points", RunPointsCommand},
    {"show", RunShowCommand},
    {"restore", RunRestoreCommand},
    {"forget", RunForgetCommand},
    {"exclusions", RunExclusionsCommand},
    {"junk", RunJunkCommand},
};

} // namespace

int main(int argc, char* argv[])
{
    const auto app = StartTool(argc, argv, "quillet-cli");
    SayStoreLockWaits();

    QStringList args = QCoreApplication::arguments();
    // Usage printed for a missing command is an error message, so it goes to stderr with a refusal
    // status; asked for below, it is the result and goes to stdout.
    if (args.size() < 2)
        return std::fputs(KUsage, stderr), KExitRefused;
    const QString command = args[1];
    // Only the first argument is tested, so "scan --help" still reaches the scan command.
    if (command == u"--help" || command == u"-h" || command == u"help")
        return std::fputs(KUsage, stdout), ToolExit(KExitDone);
    if (command == u"--version") {
        std::printf("quillet-cli %s\n", QUILLET_VERSION);
        return ToolExit(KExitDone);
    }
    // Qt reads the arguments as UTF-8 and puts U+FFFD in place of bytes that are not: such a
    // path or name would stand for another one.
    for (int i = 2; i < argc; ++i) {
        // Compares raw argv bytes, as `args` is already decoded. A lone byte FF decodes to U+FFFD,
        // which encodes as EF BF BD, and is refused.
        const QByteArray raw(argv[i]);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw)
            return Refuse(QStringLiteral("%1 is not valid UTF-8: a name like that cannot be "
                                         "stored and given back exactly")
                              .arg(QFile::decodeName(raw)));
    }
    for (const TCommand& c : KCommands) {
        if (command == QLatin1String(c.FName)) {
            // {"quillet-cli", "scan", "--json", "/a"} becomes {"quillet-cli scan", "--json",
            // "/a"}. The size check above guarantees that an element is left to overwrite.
            args.removeAt(0);
            args[0] = QStringLiteral("quillet-cli ") + command;
            return FinalExit(c.FRun(args));
        }
    }
    return Refuse(QStringLiteral("unknown command \"%1\" (see quillet-cli --help)").arg(command));
}
