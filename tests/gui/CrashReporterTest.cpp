// SPDX-License-Identifier: MIT
// The crash reporter in a real process (the helper program): what the user sees when a command
// throws, what the report file holds, and how a fatal signal ends the program.
#include "tests/support/MountGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <sys/stat.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString KReportStart = u"==== Quillet error report ===="_s;

struct THelperRun
{
    bool Finished = false;
    QProcess::ExitStatus Status = QProcess::NormalExit;
    int ExitCode = -1; // the signal number after a crash
    QStringList Lines; // standard output
    QString Errors;    // standard error
};

class CrashReporterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid() && FRuntime.isValid() && FWork.isValid());
    }

    QString ReportPath() const
    {
        return FConfig.path() + u"/Corvana/Brightwell V6/Quillet/bugreport.txt"_s;
    }

    QString Report() const
    {
        QFile file(ReportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    THelperRun Run(const QString& mode) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, FConfig.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, FRuntime.path());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FWork.path()); // a core file, if any, lands here
        process.start(QString::fromUtf8(QUILLET_CRASH_HELPER), {mode});
        THelperRun run;
        run.Finished = process.waitForFinished(60000);
        if (!run.Finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        run.Status = process.exitStatus();
        run.ExitCode = process.exitCode();
        run.Lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        run.Errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QTemporaryDir FConfig;
    QTemporaryDir FRuntime;
    QTemporaryDir FWork;
};

// The lines every report carries, whatever went wrong.
void ExpectReportHead(const QString& report)
{
    EXPECT_TRUE(report.startsWith(KReportStart)) << report.left(200).toStdString();
    EXPECT_TRUE(
        report.contains(QRegularExpression(u"^Date: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"_s,
                                           QRegularExpression::MultilineOption)));
    EXPECT_TRUE(report.contains(u"\nProgram: Quillet 0.1.0\n"_s));
    EXPECT_TRUE(report.contains(u"\nQt: "_s + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(report.contains(QRegularExpression(u"\nOS: .+; .+; .+\n"_s)));
}

struct TSignalCase
{
    const char* Mode;
    int Signal;
    const char* Name;
};

void PrintTo(const TSignalCase& c, std::ostream* os)
{
    *os << c.Mode;
}

class CrashReporterSignalTest : public CrashReporterTest,
                                public testing::WithParamInterface<TSignalCase>
{
};

TEST_P(CrashReporterSignalTest, FatalSignalWritesTheReportAndEndsTheProgram)
{
    const TSignalCase& c = GetParam();
    const THelperRun run = Run(QString::fromLatin1(c.Mode));
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, QProcess::CrashExit) << run.Errors.toStdString();
    EXPECT_EQ(run.ExitCode, c.Signal) << run.Errors.toStdString();
    EXPECT_FALSE(run.Lines.contains(u"done"_s));

    const QString report = Report();
    ExpectReportHead(report);
    EXPECT_TRUE(report.contains(u"\nError: fatal signal %1 (%2)\nBacktrace:\n"_s.arg(c.Signal).arg(
        QString::fromLatin1(c.Name))))
        << report.toStdString();
    // At least a few frames, each naming the module they are in.
    EXPECT_GE(report.section(u"Backtrace:\n"_s, 1).count(u"("_s), 3) << report.toStdString();
    EXPECT_TRUE(run.Errors.contains(
        u"fatal signal %1; report in %2"_s.arg(QString::fromLatin1(c.Name), ReportPath())))
        << run.Errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashReporterSignalTest,
                         testing::Values(TSignalCase{"segv", SIGSEGV, "SIGSEGV"},
                                         TSignalCase{"abort", SIGABRT, "SIGABRT"},
                                         // Needs the handler's own stack.
                                         TSignalCase{"overflow", SIGSEGV, "SIGSEGV"}),
                         [](const auto& info) { return std::string(info.param.Mode); });

struct TThrowCase
{
    const char* Mode;
    std::vector<QString> Shown;  // the dialogs, in order: "box" or "hook" lines, text in part
    std::vector<QString> Errors; // the reports' error lines, in order
};

void PrintTo(const TThrowCase& c, std::ostream* os)
{
    *os << c.Mode;
}

class CrashReporterThrowTest : public CrashReporterTest,
                               public testing::WithParamInterface<TThrowCase>
{
};

TEST_P(CrashReporterThrowTest, ThrowingCommandShowsTheErrorAndTheProgramGoesOn)
{
    const TThrowCase& c = GetParam();
    const THelperRun run = Run(QString::fromLatin1(c.Mode));
    ASSERT_TRUE(run.Finished);
    ASSERT_EQ(run.Status, QProcess::NormalExit) << run.Errors.toStdString();
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(run.Lines.value(run.Lines.size() - 1).toStdString(), "done");

    const QStringList shown = run.Lines.filter(QRegularExpression(u"^(box|hook) "_s));
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(c.Shown.size()))
        << shown.join(u'\n').toStdString();
    for (std::size_t i = 0; i < c.Shown.size(); ++i) {
        SCOPED_TRACE(shown[qsizetype(i)].toStdString());
        EXPECT_TRUE(shown[qsizetype(i)].startsWith(c.Shown[i]));
        // What went wrong, and where the report is.
        EXPECT_TRUE(shown[qsizetype(i)].contains(u"A report was saved to "_s + ReportPath()));
    }

    const QString report = Report();
    ExpectReportHead(report);
    EXPECT_EQ(report.count(KReportStart), static_cast<qsizetype>(c.Errors.size()));
    qsizetype from = 0;
    for (const QString& error : c.Errors) {
        const qsizetype at = report.indexOf(u"\nError: "_s + error + u'\n', from);
        EXPECT_GE(at, from) << error.toStdString() << "\n" << report.toStdString();
        from = std::max(from, at);
    }
}

const QString KEnded = u"An unexpected error ended the command:\\n\\n"_s;

INSTANTIATE_TEST_SUITE_P(
    Commands, CrashReporterThrowTest,
    testing::Values(
        // Sent and posted events; the dialog is the message box, titled with the program name.
        TThrowCase{"throw",
                   {u"box Quillet|"_s + KEnded + u"disk on fire"_s,
                    u"box Quillet|"_s + KEnded + u"An unknown error"_s},
                   {u"disk on fire"_s, u"An unknown error (not a standard exception)"_s}},
        // The worker thread cannot show a dialog; the GUI thread does.
        TThrowCase{
            "thread", {u"box Quillet|"_s + KEnded + u"worker on fire"_s}, {u"worker on fire"_s}},
        // An error while the dialog is open is only written down, and the next one is shown.
        TThrowCase{
            "nested",
            {u"hook "_s + KEnded + u"first failure"_s, u"hook "_s + KEnded + u"third failure"_s},
            {u"first failure"_s, u"second failure"_s, u"third failure"_s}}),
    [](const auto& info) { return std::string(info.param.Mode); });

// Old reports beyond 1 MiB are dropped, oldest first and whole, whichever way the new one comes.
TEST_F(CrashReporterTest, ReportFileStaysUnderItsLimit)
{
    struct TCase
    {
        const char* Mode;
        QString Newest;
    };
    for (const TCase& c : {TCase{"throw", u"\nError: An unknown error"_s},
                           TCase{"segv", u"\nError: fatal signal"_s}}) {
        SCOPED_TRACE(c.Mode);
        QByteArray old;
        const QByteArray padding(1000, 'x');
        for (int i = 0; i < 2048; ++i)
            old += KReportStart.toUtf8() + "\nError: old " + QByteArray::number(i) + '\n' +
                   padding + "\n\n";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ReportPath()).absolutePath()));
        QFile file(ReportPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(old), old.size());
        file.close();

        const THelperRun run = Run(QString::fromLatin1(c.Mode));
        ASSERT_TRUE(run.Finished);
        const QString report = Report();
        EXPECT_LE(QFileInfo(ReportPath()).size(), 1024 * 1024);
        EXPECT_TRUE(report.startsWith(KReportStart));
        EXPECT_FALSE(report.contains(u"\nError: old 0\n"_s));
        EXPECT_TRUE(report.contains(u"\nError: old 2047\n"_s));
        EXPECT_GT(report.lastIndexOf(c.Newest), report.lastIndexOf(u"\nError: old 2047\n"_s));
    }
}

// Reports quote paths and messages: only the user may read them, whichever way they are
// written and whatever mode an older file had.
TEST_F(CrashReporterTest, ReportIsForTheUserOnly)
{
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (const char* mode : {"throw", "segv"}) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (older ? ", older file open to all" : ", new file"));
            QFile::remove(ReportPath());
            if (older) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(ReportPath()).absolutePath()));
                QFile file(ReportPath());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.close();
                ASSERT_TRUE(file.setPermissions(ownerOnly | QFile::ReadGroup | QFile::ReadOther));
            }
            const THelperRun run = Run(QString::fromLatin1(mode));
            ASSERT_TRUE(run.Finished);
            EXPECT_TRUE(Report().startsWith(KReportStart));
            struct stat st
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(ReportPath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << std::oct << (st.st_mode & 07777);
        }
    }
}

// On a full disk nothing claims a report that is not there: the dialog and the fatal signal's
// line say that none could be saved, and the file holds no half report.
TEST_F(CrashReporterTest, AFullDiskSaysNoReportWasSaved)
{
    const QString folder = QFileInfo(ReportPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    TMountGuard mount(folder.toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    ASSERT_TRUE(mount.FillUp()) << mount.Why();
    for (const char* mode : {"throw", "segv"}) {
        SCOPED_TRACE(mode);
        const THelperRun run = Run(QString::fromLatin1(mode));
        ASSERT_TRUE(run.Finished);
        const QString said = run.Lines.join(u'\n') + run.Errors;
        EXPECT_FALSE(said.contains(u"A report was saved"_s)) << said.toStdString();
        EXPECT_FALSE(said.contains(u"report in "_s)) << said.toStdString();
        if (QByteArrayView(mode) == "throw") {
            EXPECT_TRUE(run.Lines.filter(u"No report could be saved to "_s + ReportPath()).size() ==
                        2)
                << said.toStdString();
        } else {
            EXPECT_TRUE(run.Errors.contains(u"no report could be written to "_s + ReportPath()))
                << said.toStdString();
        }
        EXPECT_EQ(QFileInfo(ReportPath()).size(), 0);
    }
}

} // namespace
