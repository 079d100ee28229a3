// SPDX-License-Identifier: MIT
// Runs the built quillet-scan on real trees and checks what a user of it would read.
#include "tests/support/EnvGuard.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/ToolRun.h"
#include "tools/shared/ScanOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TRun = TToolRun;

QString ScanBinary()
{
    return QString::fromUtf8(QUILLET_SCAN_BIN);
}

// Runs quillet-scan to its end; as "nobody" when asked and this process is root.
TRun RunScan(const QStringList& args, const QString& workDir = {}, bool asNobody = false)
{
    return RunTool(
        ScanBinary(), args,
        {.FWorkDir = workDir, .FAsNobody = asNobody, .FCloseInput = false, .FFinishMs = 300000});
}

// The output's lines; a non-empty output must end in a newline.
QList<QByteArray> Lines(const QByteArray& out)
{
    if (out.isEmpty())
        return {};
    EXPECT_TRUE(out.endsWith('\n')) << out.toStdString();
    QList<QByteArray> lines = out.chopped(1).split('\n');
    return lines;
}

// What `write` writes to a stream, read back.
QByteArray Written(const std::function<void(std::FILE*)>& write)
{
    std::FILE* out = std::tmpfile();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    write(out);
    std::fflush(out);
    std::rewind(out);
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        bytes.append(buffer, static_cast<qsizetype>(n));
    std::fclose(out);
    return bytes;
}

QString TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    return QString::fromLatin1(text);
}

struct TLine
{
    QString FPath;
    QString FDate;
};

// "path<TAB>date" lines; each must have exactly one tab.
std::vector<TLine> ParseLines(const QByteArray& out)
{
    std::vector<TLine> lines;
    for (const QByteArray& line : Lines(out)) {
        const QList<QByteArray> fields = line.split('\t');
        EXPECT_EQ(fields.size(), 2) << line.toStdString();
        if (fields.size() == 2)
            lines.push_back({QFile::decodeName(fields[0]), QString::fromLatin1(fields[1])});
    }
    return lines;
}

QStringList Paths(const std::vector<TLine>& lines)
{
    QStringList paths;
    for (const TLine& l : lines)
        paths.append(l.FPath);
    return paths;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// Tree-relative names made absolute: "A/" is the folder A in raw form, "" the tree's root.
QStringList Absolute(const TTempTree& tree, const QStringList& relative)
{
    QStringList out;
    for (const QString& r : relative)
        out.append(tree.RootSlash() + r);
    return out;
}

// Every date is today's, allowing for a run that straddles midnight.
void ExpectFreshDates(const std::vector<TLine>& lines, const QString& before)
{
    const QString after = TodayText();
    for (const TLine& l : lines) {
        EXPECT_TRUE(l.FDate == before || l.FDate == after)
            << l.FPath.toStdString() << " dated " << l.FDate.toStdString();
    }
}

TEST(QuilletScan, RawListsEmptyFoldersInnerFirstWithTodaysDate)
{
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B/C");
    tree.Dir("\xc3\x89t\xc3\xa9");
    // Content of every kind: the folders holding them are not empty.
    tree.File("HoldsFile/file");
    tree.Dir("HoldsHidden/.hidden");
    tree.Link("HoldsLink/link", tree.Bytes("A"));
    tree.Dir("HoldsFifo");
    ASSERT_EQ(::mkfifo(tree.Bytes("HoldsFifo/pipe").c_str(), 0644), 0);
    tree.Dir("HoldsOddName/bad\xff");
    tree.Dir("HoldsBlankEnd/trailing ");
    const QString today = TodayText();

    const TRun run = RunScan({u"--raw"_s, tree.Root()});
    ASSERT_TRUE(run.FNormalExit) << Show(run);
    // The names it cannot keep are content, and said so, with a status of their own.
    ASSERT_EQ(run.FExit, 3) << Show(run);
    QStringList said = QString::fromUtf8(run.FErr).split(u'\n', Qt::SkipEmptyParts);
    said.sort();
    EXPECT_EQ(said, (QStringList{u"quillet-scan: skipped a name it cannot keep exactly in "_s +
                                     tree.Path(u"HoldsBlankEnd"_s),
                                 u"quillet-scan: skipped a name it cannot keep exactly in "_s +
                                     tree.Path(u"HoldsOddName"_s)}))
        << Show(run);
    const std::vector<TLine> lines = ParseLines(run.FOut);
    const QStringList paths = Paths(lines);
    EXPECT_EQ(Sorted(paths),
              Sorted(Absolute(tree, {u"A/"_s, u"B/C/"_s, u"B/"_s, u"\u00c9t\u00e9/"_s})))
        << Show(run);
    EXPECT_LT(paths.indexOf(tree.Path(u"B/C/"_s)), paths.indexOf(tree.Path(u"B/"_s)));
    for (const TLine& l : lines)
        EXPECT_EQ(l.FDate.size(), 10) << l.FPath.toStdString();
    ExpectFreshDates(lines, today);
}

TEST(QuilletScan, AnEmptyRootComesLastAfterWhatItHolds)
{
    TTempTree tree;
    tree.Dir("B/C/D");
    tree.Dir("B/C2");
    const TRun run = RunScan({u"--raw"_s, tree.Path(u"B"_s)});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    const QStringList paths = Paths(ParseLines(run.FOut));
    ASSERT_EQ(paths.size(), 4) << Show(run);
    EXPECT_EQ(paths.last(), tree.Path(u"B/"_s));
    EXPECT_LT(paths.indexOf(tree.Path(u"B/C/D/"_s)), paths.indexOf(tree.Path(u"B/C/"_s)));
    EXPECT_TRUE(paths.contains(tree.Path(u"B/C2/"_s)));
}

// A tree whose rows differ from the raw lines in order, nesting and case.
class QuilletScanRows : public testing::Test
{
protected:
    void SetUp() override
    {
        FTree.Dir("zeta");
        FTree.Dir("Alpha");
        FTree.Dir("beta/inner/deeper");
        FTree.Dir("Mid/x");
        FTree.Dir("Mid/y");
        FTree.File("keep/file");
        FToday = TodayText();
    }

    // Sorted without regard to case; each empty tree once, by its top folder.
    QStringList ExpectedRows() const
    {
        return {FTree.Path(u"Alpha"_s), FTree.Path(u"beta"_s), FTree.Path(u"Mid"_s),
                FTree.Path(u"zeta"_s)};
    }

    TTempTree FTree;
    QString FToday;
};

TEST_F(QuilletScanRows, DefaultPrintsSortedCollapsedRowsWithoutSlash)
{
    const TRun run = RunScan({FTree.Root()});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    EXPECT_TRUE(run.FErr.isEmpty()) << Show(run);
    const std::vector<TLine> lines = ParseLines(run.FOut);
    EXPECT_EQ(Paths(lines), ExpectedRows()) << Show(run);
    ExpectFreshDates(lines, FToday);
}

TEST_F(QuilletScanRows, JsonHoldsTheSameRows)
{
    const TRun text = RunScan({FTree.Root()});
    const TRun run = RunScan({u"--json"_s, FTree.Root()});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.FOut, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << Show(run);
    ASSERT_TRUE(doc.isArray()) << Show(run);
    const std::vector<TLine> rows = ParseLines(text.FOut);
    const QJsonArray array = doc.array();
    ASSERT_EQ(array.size(), static_cast<qsizetype>(rows.size())) << Show(run);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject row = array[i].toObject();
        EXPECT_EQ(Sorted(row.keys()),
                  (QStringList{u"created"_s, u"created_iso"_s, u"name"_s, u"path"_s}));
        EXPECT_EQ(row[u"path"_s].toString(), ExpectedRows()[i]);
        EXPECT_EQ(row[u"path"_s].toString(), rows[i].FPath);
        EXPECT_EQ(row[u"name"_s].toString(), rows[i].FPath.section(u'/', -1));
        EXPECT_EQ(row[u"created"_s].toString(), rows[i].FDate);
        // mm/dd/yyyy read as yyyy-mm-dd.
        const QString date = rows[i].FDate;
        EXPECT_EQ(row[u"created_iso"_s].toString(),
                  date.mid(6, 4) + u'-' + date.left(2) + u'-' + date.mid(3, 2));
    }
}

// The ISO date of each scan date; null where the scan gave none or no real date.
TEST(QuilletScanJson, CreatedIsoIsTheDateOrNull)
{
    const struct
    {
        QString FScanDate;
        QJsonValue FIso;
    } cases[] = {
        {u"12/21/2026"_s, u"2026-12-21"_s},  {u"01/02/0999"_s, u"0999-01-02"_s},
        {u"02/29/2024"_s, u"2024-02-29"_s},  {u""_s, QJsonValue::Null},
        {u"02/29/2023"_s, QJsonValue::Null}, {u"13/01/2026"_s, QJsonValue::Null},
        {u"2026-12-21"_s, QJsonValue::Null},
    };
    for (const auto& c : cases) {
        const QJsonDocument doc = QJsonDocument::fromJson(Written([&](std::FILE* out) {
            WriteRowJson(out, {{u"/t/a/"_s, c.FScanDate, {}}});
        }));
        ASSERT_EQ(doc.array().size(), 1) << c.FScanDate.toStdString();
        const QJsonObject row = doc.array()[0].toObject();
        EXPECT_EQ(row[u"created"_s].toString(), c.FScanDate);
        EXPECT_EQ(row[u"created_iso"_s], c.FIso) << c.FScanDate.toStdString();
    }
}

// Standard output holds the result alone, so that it parses; the counters go to standard error.
TEST(QuilletScan, ProgressGoesToStandardErrorInEveryMode)
{
    TTempTree tree;
    tree.Dir("A");
    tree.File("one");
    tree.File("two");
    for (const QString& mode : {u""_s, u"--raw"_s, u"--json"_s}) {
        QStringList args{u"--progress"_s, tree.Root()};
        if (!mode.isEmpty())
            args.prepend(mode);
        const TRun run = RunScan(args);
        ASSERT_EQ(run.FExit, 0) << Show(run);
        EXPECT_EQ(run.FErr, "progress 5000 10000\n") << Show(run);
        if (mode == u"--json"_s) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(run.FOut, &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << Show(run);
            ASSERT_EQ(doc.array().size(), 1) << Show(run);
            EXPECT_EQ(doc.array()[0].toObject()[u"path"_s].toString(), tree.Path(u"A"_s));
        } else {
            const QString a = tree.Path(mode.isEmpty() ? u"A"_s : u"A/"_s);
            EXPECT_EQ(Lines(run.FOut),
                      QList<QByteArray>{QFile::encodeName(a) + '\t' + TodayText().toLatin1()})
                << Show(run);
        }
    }
}

// On a terminal a live line (percentage, counts, folder) comes first, rewritten in place; the final
// counters still end standard error on a line of their own.
TEST(QuilletScan, ProgressOnATerminalShowsALiveLineFirst)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QByteArray slaveName = ::ptsname(master);
    // Held open here too, so that what the child wrote stays readable after it ends.
    const int slave = ::open(slaveName.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw); // bytes as written, no "\r\n" for "\n"
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

    TTempTree tree;
    tree.Dir("A");
    QProcess process;
    process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(ScanBinary(), {u"--json"_s, u"--progress"_s, tree.Root()});
    ASSERT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();

    QByteArray err;
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        err.append(buffer, n);
    ::close(slave);
    ::close(master);

    QJsonParseError error{};
    QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    const QByteArray last = "\r\x1b[Kprogress 3000 10000\n"; // the live line cleared first
    ASSERT_TRUE(err.endsWith(last)) << err.toStdString();
    const QByteArray live = err.chopped(last.size());
    EXPECT_TRUE(live.startsWith('\r')) << live.toStdString();
    EXPECT_TRUE(live.contains("%")) << live.toStdString();
    EXPECT_TRUE(live.contains(" read, ") && live.contains(" empty ")) << live.toStdString();
    EXPECT_FALSE(live.contains('\n')) << live.toStdString();
}

// The live line: the percentage (an estimate, so never past 100), the folders read and the
// empty ones found, and as much of the folder as fits, its end kept; rewritten in place.
TEST(QuilletScanProgress, TheLiveLineFitsTheTerminal)
{
    const struct
    {
        int FPos, FMax;
        long long FRead, FEmpty;
        QString FFolder;
        int FColumns;
        QByteArray FExpected; // between "\r" and the clear-to-end
    } cases[] = {
        {0, 10000, 0, 0, u"/a/"_s, 80, "  0% 0 read, 0 empty  /a/"},
        {5000, 10000, 120, 7, u"/a/"_s, 80, " 50% 120 read, 7 empty  /a/"},
        {264000, 10000, 5, 1, u"/a/"_s, 80, "100% 5 read, 1 empty  /a/"},
        {7, 0, 0, 0, u""_s, 80, "  0% 0 read, 0 empty  "},
        {0, 10000, 1, 0, u"/0123456789/abcdefghij/"_s, 33, "  0% ... /0123456789/abcdefghij/"},
        {0, 10000, 1, 0, u"/0123456789/abcdefghij/"_s, 21, "  0% .../abcdefghij/"},
        {0, 10000, 1, 0, u"/0123456789/abcdefghij/"_s, 0,
         "  0% 1 read, 0 empty  /0123456789/abcdefghij/"},
        {0, 10000, 2, 2, u"/\u00e9t\u00e9/"_s, 80, "  0% 2 read, 2 empty  /\xc3\xa9t\xc3\xa9/"},
    };
    for (const auto& c : cases) {
        const QByteArray written = Written([&](std::FILE* out) {
            WriteLiveProgress(out, c.FPos, c.FMax, c.FRead, c.FEmpty, c.FFolder, c.FColumns);
        });
        EXPECT_EQ(written, "\r" + c.FExpected + "\x1b[K")
            << c.FPos << '/' << c.FMax << ' ' << c.FFolder.toStdString() << ' ' << c.FColumns;
    }
}

struct TExcludeCase
{
    const char* FLabel;
    std::vector<std::string> FDirs;
    QStringList FExcludes; // "@" stands for the tree's root
    QStringList FExpected; // raw lines relative to the tree; "" is its root
};

class QuilletScanExclude : public testing::TestWithParam<TExcludeCase>
{
};

TEST_P(QuilletScanExclude, LeavesOutMatchingFolders)
{
    const TExcludeCase& c = GetParam();
    TTempTree tree;
    for (const std::string& dir : c.FDirs)
        tree.Dir(dir);
    QStringList args{u"--raw"_s};
    for (QString entry : c.FExcludes)
        args << u"--exclude"_s << entry.replace(u'@', tree.Root());
    args << tree.Root();
    const TRun run = RunScan(args);
    ASSERT_EQ(run.FExit, 0) << Show(run);
    EXPECT_EQ(Sorted(Paths(ParseLines(run.FOut))), Sorted(Absolute(tree, c.FExpected)))
        << Show(run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuilletScanExclude,
    testing::Values(
        // Any case of the name, but the whole name: Temporary stays.
        TExcludeCase{"WholeNameAnyCase",
                     {"Temp/inner", "TEMP", "tEmP", "Temporary", "Plain"},
                     {u"@/temp"_s},
                     {u"Temporary/"_s, u"Plain/"_s}},
        // An excluded folder is content: the folder holding it is not empty.
        TExcludeCase{"ExcludedFolderFillsItsParent",
                     {"Holder/Cache", "Keep/Cachet"},
                     {u"/cache"_s},
                     {u"Keep/Cachet/"_s, u"Keep/"_s}},
        TExcludeCase{"Repeatable",
                     {"Temp", "Holder/Cache", "Keep/Cachet"},
                     {u"@/temp"_s, u"/CACHE/"_s},
                     {u"Keep/Cachet/"_s, u"Keep/"_s}},
        // Matched anywhere in the path, across names.
        TExcludeCase{"SubstringOfThePath", {"ab/c", "b/c", "b/cd"}, {u"b/c"_s}, {u"b/cd/"_s}},
        TExcludeCase{"EmptyEntryHidesNothing", {"A"}, {u""_s}, {u"A/"_s, u""_s}},
        TExcludeCase{"EmptyEntryBesideAnother", {"A", "B"}, {u""_s, u"@/a"_s}, {u"B/"_s}},
        TExcludeCase{"TheRootItself", {"A"}, {u"@"_s}, {}},
        // Only ASCII letters are folded.
        TExcludeCase{"NonAsciiKeepsItsCase",
                     {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
                     {u"@/\u00e9t\u00e9"_s},
                     {u"\u00c9t\u00e9/"_s}},
        // Always in force, without any --exclude.
        TExcludeCase{"WindowsIsNeverScanned",
                     {"Windows", "WINDOWS/inner", "sub/wInDoWs", "WindowsOld", "Other"},
                     {},
                     {u"WindowsOld/"_s, u"Other/"_s}}),
    [](const testing::TestParamInfo<TExcludeCase>& info) {
        return std::string(info.param.FLabel);
    });

struct TErrorCase
{
    const char* FLabel;
    QStringList FArgs;    // "@" stands for the tree's root
    const char* FMention; // a word the message must hold, or null
};

class QuilletScanErrors : public testing::TestWithParam<TErrorCase>
{
};

TEST_P(QuilletScanErrors, ExitWithTwoAndOneLineOnStderr)
{
    const TErrorCase& c = GetParam();
    TTempTree tree;
    tree.Dir("A");
    tree.File("file");
    tree.Link("toFile", tree.Bytes("file"));
    tree.Dir("trail /inner");
    tree.Dir("line\nfeed");
    QStringList args;
    for (QString a : c.FArgs)
        args << a.replace(u'@', tree.Root());
    const TRun run = RunScan(args);
    ASSERT_TRUE(run.FNormalExit) << Show(run);
    EXPECT_EQ(run.FExit, 2) << Show(run);
    EXPECT_TRUE(run.FOut.isEmpty()) << Show(run);
    ASSERT_TRUE(run.FErr.endsWith('\n')) << Show(run);
    EXPECT_EQ(run.FErr.count('\n'), 1) << Show(run);
    EXPECT_TRUE(run.FErr.startsWith("quillet-scan: ")) << Show(run);
    if (c.FMention != nullptr) {
        EXPECT_TRUE(run.FErr.contains(c.FMention)) << Show(run);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuilletScanErrors,
    testing::Values(TErrorCase{"UnknownOption", {u"--bogus"_s, u"@"_s}, "bogus"},
                    TErrorCase{"NoFolder", {}, nullptr},
                    TErrorCase{"OptionsButNoFolder", {u"--raw"_s, u"--progress"_s}, nullptr},
                    TErrorCase{"MissingFolder", {u"@/missing"_s}, "missing"},
                    TErrorCase{"FileAsRoot", {u"@/file"_s}, "file"},
                    TErrorCase{"LinkToFileAsRoot", {u"@/toFile"_s}, "toFile"},
                    // Nothing is scanned, not even the good first root.
                    TErrorCase{
                        "SecondRootMissing", {u"--raw"_s, u"@/A"_s, u"@/missing"_s}, "missing"},
                    TErrorCase{"RawAndJson", {u"--raw"_s, u"--json"_s, u"@"_s}, nullptr},
                    TErrorCase{"NullAndJson", {u"--null"_s, u"--json"_s, u"@"_s}, "null"},
                    TErrorCase{"ExcludeWithoutEntry", {u"@"_s, u"--exclude"_s}, "exclude"},
                    // A store could not give these paths back as they are.
                    TErrorCase{"RootEndsInABlank", {u"@/trail "_s}, "trail "},
                    TErrorCase{"AFolderAboveEndsInABlank", {u"@/trail /inner"_s}, "trail /inner"},
                    TErrorCase{"RootHoldsALineFeed", {u"@/line\nfeed"_s}, "line\\x0afeed"},
                    TErrorCase{"ProcAsRoot", {u"/proc"_s}, "/proc"},
                    TErrorCase{"SysAsRoot", {u"@/A"_s, u"/sys"_s}, "/sys"},
                    // An unset variable gives "": never the working folder.
                    TErrorCase{"EmptyFolder", {u""_s}, "empty"},
                    TErrorCase{"EmptyFolderBesideAnother", {u"@/A"_s, u""_s}, "empty"}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.FLabel); });

// Each help and version spelling answers alone, without a folder, on standard output.
TEST(QuilletScan, HelpAndVersionSucceed)
{
    const struct
    {
        QString FOption;
        const char* FPattern; // what the whole output must match
    } cases[] = {
        {u"--help"_s, "^Usage: .*--exclude <ENTRY>.*FOLDER"},
        {u"-h"_s, "^Usage: .*--exclude <ENTRY>.*FOLDER"},
        // Qt's own options too.
        {u"--help-all"_s, "^Usage: .*--exclude <ENTRY>.*--qmljsdebugger.*FOLDER"},
        {u"--version"_s, "^quillet-scan \\d+\\.\\d+\\.\\d+\\n$"},
        {u"-v"_s, "^quillet-scan \\d+\\.\\d+\\.\\d+\\n$"},
    };
    for (const auto& c : cases) {
        const TRun run = RunScan({c.FOption});
        EXPECT_TRUE(run.FNormalExit) << c.FOption.toStdString();
        EXPECT_EQ(run.FExit, 0) << c.FOption.toStdString() << '\n' << Show(run);
        EXPECT_TRUE(run.FErr.isEmpty()) << Show(run);
        const QRegularExpression pattern(QString::fromLatin1(c.FPattern),
                                         QRegularExpression::DotMatchesEverythingOption);
        EXPECT_TRUE(pattern.match(QString::fromUtf8(run.FOut)).hasMatch())
            << c.FOption.toStdString() << '\n'
            << Show(run);
    }
}

// A result that cannot be written is a failure, never an exit 0 with rows lost.
TEST(QuilletScan, AFullDiskFailsTheRun)
{
    TTempTree tree;
    tree.Dir("A");
    // The help and the version too, which Qt's parser prints and ends the process on.
    for (const QString& mode : {u"--raw"_s, u"--json"_s, u"--help"_s, u"--version"_s}) {
        QProcess process;
        process.setStandardOutputFile(u"/dev/full"_s);
        process.start(ScanBinary(), {mode, tree.Root()});
        ASSERT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << mode.toStdString();
        EXPECT_TRUE(process.readAllStandardError().startsWith("quillet-scan: cannot write"))
            << mode.toStdString();
    }
}

// Whatever --help offers is accepted: each option it lists, in each of its spellings, with a
// value where it takes one, succeeds on a real folder.
TEST(QuilletScan, EveryOptionTheHelpListsWorks)
{
    const TRun help = RunScan({u"--help"_s});
    ASSERT_EQ(help.FExit, 0) << Show(help);
    TTempTree tree;
    tree.Dir("A");
    // "  -h, --help   Displays ...", "  --exclude <ENTRY>  Leave out ..."
    const QRegularExpression optionLine(u"^  (-[^ ].*?)(?:  |$)"_s);
    const QRegularExpression spelling(u"(--?[\\w?-]+)( <\\w+>)?"_s);
    QStringList tried;
    for (const QString& line : QString::fromUtf8(help.FOut).split(u'\n')) {
        const QRegularExpressionMatch option = optionLine.match(line);
        if (!option.hasMatch())
            continue;
        for (auto it = spelling.globalMatch(option.captured(1)); it.hasNext();) {
            const QRegularExpressionMatch name = it.next();
            QStringList args{name.captured(1)};
            if (name.hasCaptured(2))
                args << u"1"_s;
            args << tree.Root();
            const TRun run = RunScan(args);
            EXPECT_TRUE(run.FNormalExit) << args.join(u' ').toStdString();
            EXPECT_EQ(run.FExit, 0) << args.join(u' ').toStdString() << '\n' << Show(run);
            tried << name.captured(1);
        }
    }
    for (const char* expected : {"--help", "--help-all", "--version", "--raw", "--json", "--null",
                                 "--progress", "--exclude"})
        EXPECT_TRUE(tried.contains(QLatin1String(expected))) << expected << " not in --help";
}

// With --null each row is the bare path ended by NUL, as find -print0 gives it: xargs -0 hands
// every folder over as it is, names with blanks and quotes too, from both tools.
TEST(QuilletScan, NullRowsAreBarePathsForXargs)
{
    const struct
    {
        const char* FName;
        QStringList FCommand; // before the root
        bool FRaw;            // rows with their trailing "/" and nested folders of their own
        QString FConsumer;    // what a user pipes the rows into
    } cases[] = {
        // A row is the top of an empty tree: find takes the folders inside it with it.
        {"scan",
         {ScanBinary(), u"--null"_s},
         false,
         u"xargs -0 -I{} find {} -depth -type d -empty -delete"_s},
        // Raw rows come inner folders first, so rmdir alone does it.
        {"scan --raw", {ScanBinary(), u"--raw"_s, u"--null"_s}, true, u"xargs -0 rmdir --"_s},
        {"cli scan",
         {QString::fromUtf8(QUILLET_CLI_BIN), u"scan"_s, u"--null"_s},
         false,
         u"xargs -0 -I{} find {} -depth -type d -empty -delete"_s},
    };
    for (const auto& c : cases) {
        TTempTree tree;
        tree.Dir("two words");
        tree.Dir("it's \"quoted\"/inner");
        tree.File("file"); // keeps the root itself from being a row
        const TRun run = RunTool(c.FCommand.first(), c.FCommand.mid(1) + QStringList{tree.Root()});
        ASSERT_EQ(run.FExit, 0) << c.FName << '\n' << Show(run);
        ASSERT_TRUE(run.FOut.endsWith('\0')) << c.FName << '\n' << Show(run);
        EXPECT_FALSE(run.FOut.contains('\n')) << Show(run);
        QStringList paths;
        for (const QByteArray& row : run.FOut.chopped(1).split('\0'))
            paths << QFile::decodeName(row);
        const QString slash = c.FRaw ? u"/"_s : u""_s;
        QStringList expected{tree.Path(u"two words"_s) + slash,
                             tree.Path(u"it's \"quoted\""_s) + slash};
        if (c.FRaw)
            expected << tree.Path(u"it's \"quoted\"/inner/"_s);
        EXPECT_EQ(Sorted(paths), Sorted(expected)) << c.FName << '\n' << Show(run);

        const TRun piped =
            RunTool(u"sh"_s, QStringList{u"-c"_s, u"\"$@\" | "_s + c.FConsumer, u"sh"_s} +
                                 c.FCommand + QStringList{tree.Root()});
        EXPECT_EQ(piped.FExit, 0) << c.FName << '\n' << Show(piped);
        EXPECT_TRUE(piped.FErr.isEmpty()) << c.FName << '\n' << Show(piped);
        EXPECT_FALSE(QFileInfo::exists(tree.Path(u"two words"_s))) << c.FName;
        EXPECT_FALSE(QFileInfo::exists(tree.Path(u"it's \"quoted\""_s))) << c.FName;
        EXPECT_TRUE(QFileInfo::exists(tree.Path(u"file"_s))) << c.FName;
    }
}

TEST(QuilletScan, RootsAreMadeAbsoluteRealAndWithOneSlash)
{
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B");
    tree.File("B/file");
    tree.Dir("P/Q");
    tree.File("P/file");
    tree.Link("LinkA", tree.Bytes("A"));
    tree.Link("LinkP", tree.Bytes("P"));
    const struct
    {
        QString FArg;
        QString FExpected; // the one raw line's path, relative to the tree
    } cases[] = {
        {u"A"_s, u"A/"_s},
        {u"A/"_s, u"A/"_s},
        {u"A//"_s, u"A/"_s},
        {u"./A"_s, u"A/"_s},
        {u"B/../A"_s, u"A/"_s},
        {tree.Path(u"A/"_s), u"A/"_s},
        // A root reached through a link is scanned under its real path, which is where a
        // removal will find its rows.
        {u"LinkA"_s, u"A/"_s},
        {u"LinkA/"_s, u"A/"_s},
        {u"LinkP/Q"_s, u"P/Q/"_s},
    };
    for (const auto& c : cases) {
        const TRun run = RunScan({u"--raw"_s, c.FArg}, tree.Root());
        ASSERT_EQ(run.FExit, 0) << c.FArg.toStdString() << '\n' << Show(run);
        EXPECT_EQ(Paths(ParseLines(run.FOut)), QStringList{tree.Path(c.FExpected)})
            << c.FArg.toStdString() << '\n'
            << Show(run);
    }
}

TEST(QuilletScan, SeveralRootsKeepTheirOrder)
{
    TTempTree tree;
    tree.Dir("One/a");
    tree.Dir("One/b");
    tree.Dir("Two/c");
    tree.File("Two/file");
    // The second name sorts first, so an order by name cannot pass.
    const TRun run =
        RunScan({u"--raw"_s, u"--progress"_s, tree.Path(u"Two"_s), tree.Path(u"One"_s)});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    EXPECT_TRUE(run.FErr.startsWith("progress ") && run.FErr.endsWith(" 20000\n")) << Show(run);
    const QStringList paths = Paths(ParseLines(run.FOut));
    ASSERT_EQ(paths.size(), 4) << Show(run);
    EXPECT_EQ(paths[0], tree.Path(u"Two/c/"_s));
    EXPECT_EQ(Sorted(paths.mid(1, 2)), Sorted(Absolute(tree, {u"One/a/"_s, u"One/b/"_s})));
    EXPECT_EQ(paths[3], tree.Path(u"One/"_s));
}

TEST(QuilletScan, RepeatedAndNestedRootsPrintEachFolderOnce)
{
    TTempTree tree;
    tree.Dir("A/B");
    tree.File("C/file");
    const struct
    {
        const char* FLabel;
        QStringList FRoots; // "@" stands for the tree's root
        QStringList FRaw;   // relative, sorted
    } cases[] = {
        {"Repeated", {u"@/A"_s, u"@/A/"_s}, {u"A/"_s, u"A/B/"_s}},
        {"InnerAfterOuter", {u"@"_s, u"@/A/B"_s}, {u"A/"_s, u"A/B/"_s}},
        {"InnerBeforeOuter", {u"@/A/B"_s, u"@"_s, u"@/A"_s}, {u"A/"_s, u"A/B/"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FLabel);
        QStringList roots;
        for (QString r : c.FRoots)
            roots << r.replace(u'@', tree.Root());
        const TRun raw = RunScan(QStringList{u"--raw"_s} + roots);
        ASSERT_EQ(raw.FExit, 0) << Show(raw);
        EXPECT_EQ(Sorted(Paths(ParseLines(raw.FOut))), Absolute(tree, c.FRaw)) << Show(raw);
        const TRun rows = RunScan(roots);
        ASSERT_EQ(rows.FExit, 0) << Show(rows);
        EXPECT_EQ(Paths(ParseLines(rows.FOut)), QStringList{tree.Path(u"A"_s)}) << Show(rows);
    }
}

TEST(QuilletScan, TheUsersOwnFoldersAreNotListed)
{
    TTempTree tree;
    for (const char* dir : {"home/Desktop", "home/Templates", "home/Public/inner", "home/Old"})
        tree.Dir(dir);
    const TEnvGuard home("HOME", QFile::encodeName(tree.Path(u"home"_s)));
    const TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(tree.Path(u"config"_s)));
    const TRun run = RunScan({u"--raw"_s, tree.Root()});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    EXPECT_EQ(Sorted(Paths(ParseLines(run.FOut))),
              Absolute(tree, {u"home/Old/"_s, u"home/Public/inner/"_s}))
        << Show(run);
}

// The machine's own /var/lib, read only: nothing in it is offered, by either tool, and each says
// why on one line.
TEST(QuilletScan, TheRealVarLibOffersNothing)
{
    if (!QFileInfo(u"/var/lib"_s).isDir() || QFileInfo(u"/var/lib"_s).isSymLink())
        GTEST_SKIP() << "no /var/lib folder here";
    const TEnvGuard systemRoot("QUILLET_TEST_SYSTEM_ROOT");
    qunsetenv("QUILLET_TEST_SYSTEM_ROOT");
    TTempTree config; // quillet-cli reads its exclusion list from there
    const TEnvGuard configEnv("XDG_CONFIG_HOME", QFile::encodeName(config.Root()));
    const QByteArray why =
        ": /var/lib: it lies inside one of the system's own folders: nothing in it is reported "
        "or removed\n";
    const TRun scan = RunScan({u"--raw"_s, u"/var/lib"_s});
    EXPECT_EQ(scan.FExit, 0) << Show(scan);
    EXPECT_TRUE(scan.FOut.isEmpty()) << Show(scan);
    EXPECT_EQ(scan.FErr, "quillet-scan" + why) << Show(scan);

    QProcess cli;
    cli.start(QString::fromUtf8(QUILLET_CLI_BIN), {u"delete"_s, u"--dry-run"_s, u"/var/lib"_s});
    ASSERT_TRUE(cli.waitForStarted(30000));
    ASSERT_TRUE(cli.waitForFinished(300000));
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_TRUE(cli.readAllStandardOutput().isEmpty());
    EXPECT_EQ(cli.readAllStandardError(), "quillet-cli" + why);
}

// Below a system root of the test's own: each root the system keeps is named with the reason
// and finds nothing; a home inside a tree is scanned below it, from any root that reaches it.
TEST(QuilletScan, RootsTheSystemKeepsAreNamedAndFindNothing)
{
    TTempTree sys;
    for (const char* dir :
         {"var/lib/dpkg/updates", "usr/share/empty", "etc/apt/x", "var/home/me/Old",
          "var/home/me/Documents/inner", "var/home/other/Old", "srv/www/empty"})
        sys.Dir(dir);
    sys.File("srv/www/index.html");
    const TEnvGuard systemRoot("QUILLET_TEST_SYSTEM_ROOT", QFile::encodeName(sys.Root()));
    const TEnvGuard home("HOME", QFile::encodeName(sys.Path(u"var/home/me"_s)));
    const TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(sys.Path(u"var/home/me/cfg"_s)));
    const struct
    {
        const char* FRoot;
        const char* FWhy; // the start of the reason; null when none is given
        QStringList FFound;
    } cases[] = {
        // It holds the data folder, inside the home; the walk goes into var only on the way
        // to the home, and never into srv.
        {"",
         "it holds or lies inside the program's data folder",
         {u"var/home/me/Old/"_s, u"var/home/me/Documents/inner/"_s}},
        {"var", nullptr, {u"var/home/me/Old/"_s, u"var/home/me/Documents/inner/"_s}},
        {"var/home/other", "it lies inside one of the system's own folders", {}},
        // The served tree is the administrator's: scanned from a root at or below it.
        {"srv", nullptr, {u"srv/www/empty/"_s}},
        {"srv/www", nullptr, {u"srv/www/empty/"_s}},
        {"usr/share", "it lies inside one of the system's own folders", {}},
        {"etc/apt/x", "it lies inside one of the system's own folders", {}},
        {"var/home/me",
         "it is the home folder",
         {u"var/home/me/Old/"_s, u"var/home/me/Documents/inner/"_s}},
        {"var/home/me/Documents",
         "it is one of the desktop's own folders",
         {u"var/home/me/Documents/inner/"_s}},
        {"var/home/me/Old", nullptr, {u"var/home/me/Old/"_s}},
    };
    for (const auto& c : cases) {
        const QString root = sys.Path(QString::fromLatin1(c.FRoot));
        const TRun run = RunScan({u"--raw"_s, root});
        EXPECT_EQ(run.FExit, 0) << c.FRoot << '\n' << Show(run);
        QStringList found;
        for (const QString& f : c.FFound)
            found.append(sys.Path(f));
        EXPECT_EQ(Sorted(Paths(ParseLines(run.FOut))), Sorted(found)) << c.FRoot << '\n'
                                                                      << Show(run);
        if (c.FWhy == nullptr) {
            EXPECT_TRUE(run.FErr.isEmpty()) << c.FRoot << '\n' << Show(run);
        } else {
            EXPECT_TRUE(run.FErr.startsWith(
                "quillet-scan: " + QFile::encodeName(QDir::cleanPath(root)) + ": " + c.FWhy))
                << c.FRoot << '\n'
                << Show(run);
            EXPECT_EQ(run.FErr.count('\n'), 1) << Show(run);
        }
    }
}

// An unreadable folder is content, so its parent is not offered; the scan says what it passed
// over, as find does, and ends with a status of its own, alone or with readers ahead of it.
TEST(QuilletScan, AnUnreadableFolderCountsAsContentAndIsNamed)
{
    TTempTree tree;
    tree.Dir("Parent/Locked/inner");
    tree.Dir("Unsearchable/Sub"); // listed, but its entries cannot be looked up
    tree.Dir("Sibling");
    tree.OpenToEveryone();
    for (const char* dir : {"Parent", "Sibling", "Parent/Locked/inner", "Unsearchable/Sub"})
        ASSERT_EQ(::chmod(tree.Bytes(dir).c_str(), 0755), 0);
    ASSERT_EQ(::chmod(tree.Bytes("Parent/Locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(tree.Bytes("Unsearchable").c_str(), 0444), 0);
    for (const QString& threads : {u"1"_s, u"4"_s}) {
        // Root reads any folder, so the scan runs as an unprivileged user then.
        const TRun run = RunScan({u"--raw"_s, u"--threads"_s, threads, tree.Root()}, tree.Root(),
                                 RunningAsRoot());
        ASSERT_TRUE(run.FNormalExit) << Show(run);
        EXPECT_EQ(run.FExit, 3) << Show(run);
        EXPECT_EQ(Paths(ParseLines(run.FOut)), Absolute(tree, {u"Sibling/"_s})) << Show(run);
        QStringList said = QString::fromUtf8(run.FErr).split(u'\n', Qt::SkipEmptyParts);
        said.sort();
        EXPECT_EQ(said,
                  (QStringList{u"quillet-scan: cannot read "_s + tree.Path(u"Parent/Locked"_s) +
                                   u": Permission denied"_s,
                               u"quillet-scan: cannot read "_s + tree.Path(u"Unsearchable/Sub"_s) +
                                   u": Permission denied"_s}))
            << Show(run);
    }
}

// An empty list would read as "nothing to clean": a root it cannot list is an error.
TEST(QuilletScan, ARootThatCannotBeListedIsAnError)
{
    TTempTree tree;
    tree.Dir("Locked/inner");
    tree.OpenToEveryone();
    ASSERT_EQ(::chmod(tree.Bytes("Locked").c_str(), 0311), 0); // can be entered, not listed
    const TRun run = RunScan({u"--raw"_s, u"Locked"_s}, tree.Root(), RunningAsRoot());
    ASSERT_TRUE(run.FNormalExit) << Show(run);
    EXPECT_EQ(run.FExit, 2) << Show(run);
    EXPECT_TRUE(run.FOut.isEmpty()) << Show(run);
    EXPECT_TRUE(run.FErr.startsWith("quillet-scan: cannot list Locked: ")) << Show(run);
    EXPECT_EQ(run.FErr.count('\n'), 1) << Show(run);
}

TEST(QuilletScan, AMountedVolumeIsNeitherEnteredNorReported)
{
    TTempTree tree;
    tree.Dir("mnt");
    TMountGuard mount(tree.Bytes("mnt"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    tree.Dir("mnt/empty");

    // From outside, the mount point is content.
    const TRun outside = RunScan({u"--raw"_s, tree.Root()});
    ASSERT_EQ(outside.FExit, 0) << Show(outside);
    EXPECT_TRUE(outside.FOut.isEmpty()) << Show(outside);

    // Scanned itself, the volume's empty folders are found but never its root.
    const TRun inside = RunScan({u"--raw"_s, tree.Path(u"mnt"_s)});
    ASSERT_EQ(inside.FExit, 0) << Show(inside);
    EXPECT_EQ(Paths(ParseLines(inside.FOut)), Absolute(tree, {u"mnt/empty/"_s})) << Show(inside);
}

// Whether the process has its own SIGINT handler yet (before that, a SIGINT ends it at once).
bool CatchesInterrupt(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGINT - 1) & 1u) != 0;
        }
    }
    return false;
}

bool IsRunning(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') == std::string::npos && line.find('X') == std::string::npos;
    }
    return false;
}

TEST(QuilletScan, InterruptEndsWithAPartialWellFormedList)
{
    TTempTree tree;
    // 20 000 empty leaves; a file in some of them keeps their parents from being empty.
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 50; ++j) {
            const std::string mid = "t" + std::to_string(i) + "/m" + std::to_string(j);
            for (int k = 0; k < 10; ++k)
                tree.Dir(mid + "/leaf" + std::to_string(k));
            if (j % 7 == 0)
                tree.File(mid + "/leaf0/file");
        }
    }
    const TRun full = RunScan({u"--raw"_s, tree.Root()});
    ASSERT_EQ(full.FExit, 0) << full.FErr.toStdString();
    const QStringList fullPaths = Paths(ParseLines(full.FOut));
    ASSERT_GT(fullPaths.size(), 19000);
    const QSet<QString> complete(fullPaths.begin(), fullPaths.end());

    QProcess process;
    process.start(ScanBinary(), {u"--raw"_s, tree.Root()});
    ASSERT_TRUE(process.waitForStarted(30000));
    const qint64 pid = process.processId();
    // Signal as soon as the handler is in place. The child stays a zombie until
    // waitForFinished reaps it, so the pid cannot be reused meanwhile.
    bool signalled = false;
    for (int i = 0; i < 300000 && IsRunning(pid); ++i) {
        if (CatchesInterrupt(pid)) {
            ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGINT), 0);
            signalled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(process.waitForFinished(300000));
    const TRun run = FinishTool(process, "quillet-scan", 0);

    ASSERT_TRUE(run.FNormalExit) << "the signal killed it\n" << run.FErr.toStdString();
    const std::vector<TLine> lines = ParseLines(run.FOut);
    QSet<QString> seen;
    for (const TLine& l : lines) {
        EXPECT_TRUE(complete.contains(l.FPath)) << "not an empty folder: " << l.FPath.toStdString();
        EXPECT_FALSE(seen.contains(l.FPath)) << "twice: " << l.FPath.toStdString();
        seen.insert(l.FPath);
        EXPECT_EQ(l.FDate.size(), 10) << l.FPath.toStdString();
    }
    if (run.FExit == 130) {
        EXPECT_TRUE(signalled);
        EXPECT_TRUE(run.FErr.contains("partial")) << run.FErr.toStdString();
        EXPECT_EQ(run.FErr.count('\n'), 1) << run.FErr.toStdString();
    } else {
        // The scan won the race: the list is then complete.
        ASSERT_EQ(run.FExit, 0) << run.FErr.toStdString();
        EXPECT_EQ(seen, complete);
        EXPECT_FALSE(run.FErr.contains("partial"));
    }
    RecordProperty("interrupted", run.FExit == 130 ? "yes" : "no, finished first");
}

// Whether the main thread of `pid` sleeps in a write.
bool BlockedInWrite(pid_t pid)
{
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return static_cast<bool>(syscall >> number) && number == SYS_write;
}

TEST(QuilletScan, AnInterruptWhileWritingEndsWithEveryRowWholeAndExit130)
{
    TTempTree tree;
    // Rows enough to fill the pipe many times over, so that the signal finds it writing.
    const std::string name(60, 'n');
    for (int i = 0; i < 3000; ++i)
        tree.Dir("w/" + name + std::to_string(i));
    tree.File("w/keep");
    const TRun full = RunScan({u"--raw"_s, tree.Root()});
    ASSERT_EQ(full.FExit, 0) << full.FErr.toStdString();

    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const std::string bin = QUILLET_SCAN_BIN;
    const std::string root = tree.RootBytes();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execl(bin.c_str(), bin.c_str(), "--raw", root.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The rows come only once the scan is over, and the pipe is not read meanwhile: the main
    // thread blocks in a write, and the signal goes to that thread, where it must not cut the
    // write short.
    int status = 0;
    while (!BlockedInWrite(pid)) {
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "it ended before it wrote";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(::syscall(SYS_tgkill, pid, pid, SIGINT), 0);
    QByteArray got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(out[0]);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the signal killed it";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(got, full.FOut); // every row, whole
}

} // namespace
