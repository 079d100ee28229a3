// SPDX-License-Identifier: MIT
// A deletion undone gives back the same folders: mode, owner, group, times, user attributes and
// ACLs, compared with stat, getfattr and getfacl of the originals, through the worker (as the
// program restores) and through quillet-cli, as root and as an ordinary user.
#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "common/RestoreFacts.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/TempTree.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WorkerHarness.h"
#include "worker/FolderDeletion.h"
#include "worker/PointRestore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int KNobody = 65534;

TToolRun RunCli(const QStringList& args, bool asNobody = false)
{
    return RunTool(
        QString::fromUtf8(QUILLET_CLI_BIN), args,
        {.FWorkDir = {}, .FAsNobody = asNobody, .FCloseInput = true, .FFinishMs = 120000});
}

// The output of a helper tool that must succeed.
QString Output(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Why the tests cannot run here, or empty: the tools and user attributes on the temp folder.
QString MissingSupport(const TTempTree& tree)
{
    for (const QString& tool : {u"getfattr"_s, u"setfattr"_s, u"getfacl"_s, u"setfacl"_s})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + u" is not installed (Debian: attr, acl)"_s;
    if (::setxattr(tree.RootBytes().c_str(), "user.quillet-probe", "1", 1, 0) != 0)
        return u"the temporary folder's file system keeps no user attributes"_s;
    ::removexattr(tree.RootBytes().c_str(), "user.quillet-probe");
    return {};
}

// What stat, getfattr and getfacl say of each folder, looked at by name (no listing, so that
// looking does not move an access time).
QString Snapshot(const QStringList& paths)
{
    QString all;
    for (const QString& path : paths) {
        all += Output(u"stat"_s, {u"-c"_s, u"%n %a %u %g %x %y"_s, path});
        all += Output(u"getfattr"_s, {u"--absolute-names"_s, u"-d"_s, u"-e"_s, u"hex"_s, u"-m"_s,
                                      u"^user\\."_s, path});
        all += Output(u"getfacl"_s, {u"--absolute-names"_s, path});
    }
    return all;
}

void SetTimes(const std::string& path, std::int64_t sec, long nsec)
{
    const struct timespec times[2] = {{static_cast<time_t>(sec), nsec},
                                      {static_cast<time_t>(sec + 1000), (nsec + 1) % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The table of folders: every kind of attribute the restore gives back. `asRoot` adds another
// owner and a group the user is not in.
QStringList MakeTable(TTempTree& tree, bool asRoot)
{
    tree.Dir("t/private");
    tree.Dir("t/shared");
    tree.Dir("t/drop");
    tree.Dir("t/tagged");
    tree.Dir("t/acl");
    tree.Dir("t/old/mid/leaf");
    tree.File("t/keep"); // so that t itself is no row
    EXPECT_EQ(::chmod(tree.Bytes("t/private").c_str(), 0700), 0);
    EXPECT_EQ(::chmod(tree.Bytes("t/shared").c_str(), 02775), 0);
    EXPECT_EQ(::chmod(tree.Bytes("t/drop").c_str(), 01777), 0);
    const QByteArray value("note with \n and \0 inside", 24);
    EXPECT_EQ(::setxattr(tree.Bytes("t/tagged").c_str(), "user.comment", value.constData(),
                         static_cast<std::size_t>(value.size()), 0),
              0);
    Output(u"setfacl"_s, {u"-m"_s, u"u:%1:rx,g:%1:rwx"_s.arg(KNobody), tree.Path(u"t/acl"_s)});
    Output(u"setfacl"_s, {u"-d"_s, u"-m"_s, u"u:%1:rwx"_s.arg(KNobody), tree.Path(u"t/acl"_s)});
    // The folder that stays holds a default ACL, which folders made in it inherit: the
    // restored ones, which had none, must not keep it.
    Output(u"setfacl"_s, {u"-d"_s, u"-m"_s, u"u:%1:rx"_s.arg(KNobody), tree.Path(u"t"_s)});
    QStringList paths;
    for (const char* name :
         {"private", "shared", "drop", "tagged", "acl", "old", "old/mid", "old/mid/leaf"})
        paths.append(tree.Path(u"t/"_s + QLatin1String(name)));
    if (asRoot) {
        tree.Dir("t/other");
        EXPECT_EQ(::chown(tree.Bytes("t/other").c_str(), KNobody, KNobody), 0);
        EXPECT_EQ(::chown(tree.Bytes("t/shared").c_str(), 0, KNobody), 0);
        EXPECT_EQ(::chmod(tree.Bytes("t/shared").c_str(), 02775), 0); // chown cleared setgid
        paths.append(tree.Path(u"t/other"_s));
    }
    // Old times last, children first: making and changing them moved their parents' times.
    SetTimes(tree.Bytes("t/old/mid/leaf"), 981173106, 123456789);
    SetTimes(tree.Bytes("t/old/mid"), 981173000, 5);
    SetTimes(tree.Bytes("t/old"), 900000000, 999999999);
    return paths;
}

// The program's way: the delete command's sequence, then the dialog's restore step.
QList<TRestoreNote> DeleteAndRestoreThroughTheWorker(const TTempTree& tree,
                                                     const std::function<void()>& between = {})
{
    TWorkerHarness h;
    const TDeletionOutcome outcome =
        RunFolderDeletion(h.Worker(), TAppFrame(), TickedScanRows(h, {tree.Path(u"t/"_s)}), [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    EXPECT_TRUE(outcome.FPointWritten && outcome.FFinished) << outcome.FPointError.toStdString();
    if (between)
        between();
    const QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
    EXPECT_EQ(points.size(), 1);
    if (points.isEmpty())
        return {};
    PrepareRestore(h.Worker(), points[0]);
    h.Worker().StartRecreate();
    EXPECT_TRUE(WaitFor(h.Worker().FRecreateDone));
    EXPECT_TRUE(h.Worker().FRecreateFailed.isEmpty());
    LoadDefaultMessages();
    const QList<TRestoreNote> notes = RestoreNotes(h.Worker(), points[0]);
    EXPECT_TRUE(EraseRestorePoint(TAppFrame(), points[0].FName));
    return notes;
}

QString FactsFile(const TConfigHome& home)
{
    return home.DataFolder() + u"/Restore.facts"_s;
}

} // namespace

TEST(ExactRestore, TableComesBackAsItWasThroughTheWorkerAndQuilletCli)
{
    for (const bool cli : {false, true}) {
        SCOPED_TRACE(cli ? "quillet-cli" : "worker");
        TConfigHome home;
        TTempTree tree;
        if (const QString why = MissingSupport(tree); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QStringList paths = MakeTable(tree, RunningAsRoot());
        const QString before = Snapshot(paths);
        if (cli) {
            const TToolRun deleted = RunCli({u"delete"_s, u"--yes"_s, tree.Path(u"t"_s)});
            ASSERT_EQ(deleted.FExit, 0) << Show(deleted);
            ASSERT_FALSE(tree.Exists("t/private") || tree.Exists("t/old"));
            // The record shows in quillet-cli show --json, one object per folder.
            const TToolRun shown = RunCli({u"show"_s, u"--json"_s, u"1"_s});
            ASSERT_EQ(shown.FExit, 0) << Show(shown);
            const QJsonArray records =
                QJsonDocument::fromJson(shown.FOut).object().value(u"records"_s).toArray();
            ASSERT_EQ(records.size(), paths.size());
            for (const QJsonValue& value : records) {
                const QJsonObject record = value.toObject();
                const QString at = record.value(u"path"_s).toString();
                if (at == tree.Path(u"t/shared"_s)) {
                    EXPECT_EQ(record.value(u"mode"_s).toString(), u"2775"_s);
                } else if (at == tree.Path(u"t/old/mid/leaf"_s)) {
                    EXPECT_EQ(record.value(u"modifyTime"_s).toString(), u"981174106.123456790"_s);
                }
            }
            const TToolRun restored = RunCli({u"restore"_s, u"1"_s});
            ASSERT_EQ(restored.FExit, 0) << Show(restored);
            EXPECT_FALSE(restored.FOut.contains("not exact")) << Show(restored);
        } else {
            EXPECT_TRUE(DeleteAndRestoreThroughTheWorker(tree).isEmpty());
        }
        EXPECT_EQ(Snapshot(paths).toStdString(), before.toStdString());
        // Erased with its point.
        EXPECT_FALSE(FileBytes(FactsFile(home)).contains("F "));
    }
}

// As an ordinary user: what is the user's own comes back exactly; a folder of root's that the
// user could remove comes back as the user's, said per folder, and the exit status says so.
TEST(ExactRestore, AsAnOrdinaryUserTheOwnerThatCannotBeGivenBackIsNamed)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to run quillet-cli as another user";
    TConfigHome home;
    TTempTree tree;
    if (const QString why = MissingSupport(tree); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList paths = MakeTable(tree, false);
    tree.Dir("t/roots");
    for (const QString& path : paths + QStringList{tree.Path(u"t"_s), home.Path()})
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), KNobody, KNobody), 0);
    tree.OpenToEveryone();
    const QString before = Snapshot(paths);

    const TToolRun deleted = RunCli({u"delete"_s, u"--yes"_s, tree.Path(u"t"_s)}, true);
    ASSERT_EQ(deleted.FExit, 0) << Show(deleted);
    ASSERT_FALSE(tree.Exists("t/roots"));
    const TToolRun restored = RunCli({u"restore"_s, u"1"_s}, true);
    EXPECT_EQ(restored.FExit, 4) << Show(restored);
    EXPECT_TRUE(restored.FOut.contains("not exact     owner not given back: Operation not "
                                       "permitted: " +
                                       QFile::encodeName(tree.Path(u"t/roots"_s)) + '\n'))
        << Show(restored);
    EXPECT_TRUE(restored.FOut.contains("restore point erased")) << Show(restored);
    EXPECT_TRUE(tree.IsFolder("t/roots"));
    EXPECT_EQ(Snapshot(paths).toStdString(), before.toStdString());
}

// A point written before attributes were recorded restores as ever; a damaged record restores
// the folder and says so; a folder that is back already is left exactly as it is.
TEST(ExactRestore, OldPointsDamagedRecordsAndFoldersAlreadyThere)
{
    TConfigHome home;
    TTempTree tree;
    if (const QString why = MissingSupport(tree); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    {
        SCOPED_TRACE("old point");
        PutFile(home.DataFolder() + u"/Restore.ini"_s,
                u"[old]\r\nA0=%1\r\n"_s.arg(tree.Path(u"plain"_s)).toUtf8());
        const TToolRun restored = RunCli({u"restore"_s, u"1"_s});
        EXPECT_EQ(restored.FExit, 0) << Show(restored);
        EXPECT_FALSE(restored.FOut.contains("not exact")) << Show(restored);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st;
        ASSERT_EQ(::stat(tree.Bytes("plain").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask);
    }
    {
        SCOPED_TRACE("damaged record");
        tree.Dir("t/private");
        tree.Dir("t/fine");
        tree.File("t/keep");
        ASSERT_EQ(::chmod(tree.Bytes("t/private").c_str(), 0700), 0);
        ASSERT_EQ(::chmod(tree.Bytes("t/fine").c_str(), 0710), 0);
        const QList<TRestoreNote> notes = DeleteAndRestoreThroughTheWorker(tree, [&] {
            QByteArray facts = FileBytes(FactsFile(home));
            const qsizetype at = facts.indexOf("/private 700 ");
            ASSERT_GT(at, 0);
            facts[at + 9] = '6'; // a mode that reads but no longer matches its sum
            PutFile(FactsFile(home), facts);
        });
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].FPath, tree.Path(u"t/private"_s));
        EXPECT_EQ(notes[0].FLines, QStringList{D_WithoutAttributes});
        struct stat st;
        ASSERT_EQ(::stat(tree.Bytes("t/fine").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0710);
        EXPECT_TRUE(tree.IsFolder("t/private"));
    }
    {
        SCOPED_TRACE("a newer companion is read as none and never rewritten");
        ASSERT_TRUE(QDir(tree.Path(u"t"_s)).removeRecursively());
        tree.Dir("t/a");
        tree.File("t/keep");
        const QByteArray newer = "QuilletRestoreFacts 2\nwhatever comes next\n";
        PutFile(FactsFile(home), newer);
        const QList<TRestoreNote> notes = DeleteAndRestoreThroughTheWorker(tree);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].FLines, QStringList{D_WithoutAttributes});
        EXPECT_EQ(FileBytes(FactsFile(home)), newer);
        QFile::remove(FactsFile(home));
    }
    {
        SCOPED_TRACE("folder already there");
        ASSERT_TRUE(QDir(tree.Path(u"t"_s)).removeRecursively());
        tree.Dir("t/back");
        tree.Dir("t/gone");
        tree.File("t/keep");
        ASSERT_EQ(::chmod(tree.Bytes("t/back").c_str(), 0700), 0);
        ASSERT_EQ(::chmod(tree.Bytes("t/gone").c_str(), 0750), 0);
        QString made;
        const QList<TRestoreNote> notes = DeleteAndRestoreThroughTheWorker(tree, [&] {
            tree.Dir("t/back");
            ASSERT_EQ(::chmod(tree.Bytes("t/back").c_str(), 0755), 0);
            SetTimes(tree.Bytes("t/back"), 1000000000, 1);
            made = Snapshot({tree.Path(u"t/back"_s)});
        });
        EXPECT_TRUE(notes.isEmpty());
        EXPECT_EQ(Snapshot({tree.Path(u"t/back"_s)}).toStdString(), made.toStdString());
        struct stat st;
        ASSERT_EQ(::stat(tree.Bytes("t/gone").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0750);
    }
}

// A record's line carries any path and attribute value exactly, and a line of a kind this
// version does not know survives a rewrite.
TEST(ExactRestore, FactsLinesCarryAnyBytesAndKeepUnknownKinds)
{
    platform::TFolderAttributes a;
    a.FMode = 07777;
    a.FOwner = 4294967294u;
    a.FGroup = 0;
    a.FAccessSec = -5;
    a.FAccessNsec = 999999999;
    a.FModifySec = 253402300799;
    a.FModifyNsec = 0;
    a.FExtended = {{"user.a b=c#d%e", std::string("\0\n\xff", 3)}, {"user.empty", ""}};
    const QString path = u"/x/caf\uFFFD [;=]#%20 \u00A0\U0001F600~1"_s;
    const QByteArray line = TRestoreFacts::FolderLine(path, a);
    EXPECT_FALSE(line.contains('\n') || line.contains('\t'));
    QString back;
    platform::TFolderAttributes read;
    ASSERT_TRUE(TRestoreFacts::ParseFolderLine(line, back, read));
    EXPECT_EQ(back, path);
    EXPECT_EQ(read, a);

    TConfigHome home;
    const QString file = home.Path() + u"/Restore.facts"_s;
    const auto sealed = [](const QByteArray& body) {
        return body + " #" + QByteArray::number(qChecksum(body), 16).rightJustified(4, '0');
    };
    const QByteArray later = sealed("J a later kind");
    PutFile(file, "QuilletRestoreFacts 1\n" + sealed("P p") + '\n' + line + '\n' + later + '\n');
    TRestoreFacts facts;
    ASSERT_TRUE(facts.Load(file));
    EXPECT_EQ(facts.Of(u"P"_s, path), a); // point names ignore case, as the sections' do
    facts.DropFolders(u"p"_s, {path});
    ASSERT_TRUE(facts.Save(file));
    EXPECT_TRUE(FileBytes(file).contains(later + '\n'));
    EXPECT_FALSE(FileBytes(file).contains("F "));
}

// What the scan may remove, the restore makes again, name for name, whatever Restore.ini's
// lines must escape or keep apart (keys with "=", ";", "[", "~1" after a repeated one).
TEST(ExactRestore, ExoticNamesGoAndComeBack)
{
    TConfigHome home;
    TTempTree tree;
    const char* const names[] = {
        "caf\xEF\xBF\xBD", // U+FFFD, as converters leave a name
        "line\xE2\x80\xA8"
        "break",              // U+2028
        "in\xEF\xBB\xBFside", // U+FEFF inside
        "\xEF\xBB\xBF"
        "start",        // and at the start
        "\xC2\xA0lead", // no-break space at either end
        "trail\xC2\xA0",
        "non\xEF\xB7\x90"
        "char\xEF\xBF\xBE",       // U+FDD0, U+FFFE
        "astral\xF0\x9F\x98\x80", // U+1F600
        "e\xCC\x81\xCC\xA7",      // combining marks
        "[bracket",
        ";semi",
        "=eq",
        "a=b",
        "x~1",
        "x",
        "x1",
        "]",
        "=",
    };
    QStringList paths;
    for (const char* name : names) {
        tree.Dir(std::string("n/") + name);
        // Decoded whole: a name's own decoding would drop a leading U+FEFF as a byte-order mark.
        paths.append(QFile::decodeName(tree.Bytes(std::string("n/") + name).c_str()));
    }
    tree.File("n/keep");
    paths.sort();

    const TToolRun deleted = RunCli({u"delete"_s, u"--yes"_s, u"--json"_s, tree.Path(u"n"_s)});
    ASSERT_EQ(deleted.FExit, 0) << Show(deleted);
    for (const char* name : names)
        EXPECT_FALSE(tree.Exists(std::string("n/") + name)) << name;
    QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
    ASSERT_EQ(points.size(), 1);
    QStringList recorded = points[0].Paths();
    recorded.sort();
    EXPECT_EQ(recorded.join(u'\n').toStdString(), paths.join(u'\n').toStdString());

    const TToolRun restored = RunCli({u"restore"_s, u"--json"_s, u"1"_s});
    ASSERT_EQ(restored.FExit, 0) << Show(restored);
    const QJsonObject outcome = QJsonDocument::fromJson(restored.FOut).object();
    EXPECT_TRUE(outcome.value(u"notRestored"_s).toArray().isEmpty()) << Show(restored);
    EXPECT_TRUE(outcome.value(u"erased"_s).toBool());
    for (const char* name : names)
        EXPECT_TRUE(tree.IsFolder(std::string("n/") + name)) << name;
    EXPECT_EQ(QDir(tree.Path(u"n"_s)).count(), std::size(names) + 3); // ".", "..", keep
}
