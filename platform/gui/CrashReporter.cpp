// SPDX-License-Identifier: MIT
#include "platform/gui/CrashReporter.h"

#include "platform/FatalSignalReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMutex>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>

namespace {

constexpr auto KProgramVersion = QUILLET_VERSION; // the project version, from the build
constexpr qint64 KReportLimit = 1024 * 1024;
constexpr qint64 KReportKept = KReportLimit / 2;
constexpr qsizetype KMessageLimit = 64 * 1024;

std::function<void(const QString&)>& DialogHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Reports come from any thread; one at a time goes into the file.
QMutex& ReportMutex()
{
    static QMutex mutex;
    return mutex;
}

bool GDialogOpen = false; // GUI thread only
QString GReportFolder;    // set before the first report

QString ProgramVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(KProgramVersion) : version;
}

// The lines that say which program on which system, for both kinds of report.
QByteArray EnvironmentLines()
{
    QByteArray lines;
    lines += "Program: " + QCoreApplication::applicationName().toUtf8() + ' ' +
             ProgramVersion().toUtf8() + '\n';
    lines += QByteArray("Qt: ") + qVersion() + " (built with " + QT_VERSION_STR + ")\n";
    lines += "OS: " + QSysInfo::prettyProductName().toUtf8() + "; " +
             QSysInfo::kernelType().toUtf8() + ' ' + QSysInfo::kernelVersion().toUtf8() + "; " +
             QSysInfo::currentCpuArchitecture().toUtf8() + '\n';
    return lines;
}

// Drops the oldest reports when the file has grown past the limit, cutting at the start of a
// report. Holds ReportMutex.
void TrimReportFile(const QString& path)
{
    QFile file(path);
    if (file.size() <= KReportLimit || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = file.readAll();
    file.close();
    const QByteArray start = QByteArray("\n") + KCrashReportStart;
    qsizetype cut = all.indexOf(start, all.size() - KReportKept);
    if (cut < 0)
        cut = all.lastIndexOf(start);
    QByteArray kept = cut < 0 ? all.right(KReportKept) : all.mid(cut + 1);
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size())
        out.commit();
}

// True only when every byte of the report reached the file; otherwise the file is cut back to
// what it held before, so that no half report stays, and `why` says what failed.
bool AppendReport(const QString& path, const QByteArray& report, QString& why)
{
    if (path.isEmpty()) {
        why = QStringLiteral("its folder cannot be made");
        return false;
    }
    const QMutexLocker lock(&ReportMutex());
    QFile file(path);
    // Reports may quote paths and messages: for the user's eyes only, an older file included.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly) ||
        !file.setPermissions(ownerOnly)) {
        why = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    // The write only fills Qt's buffer: the flush is where a full disk shows.
    const bool written = file.write(report) == report.size() && file.flush();
    if (!written) {
        why = file.errorString();
        file.resize(before);
    }
    file.close();
    TrimReportFile(path);
    return written;
}

void ShowDialog(const QString& text)
{
    if (GDialogOpen)
        return;
    GDialogOpen = true;
    const auto reset = qScopeGuard([] { GDialogOpen = false; });
    if (DialogHook())
        DialogHook()(text);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                              text);
}

} // namespace

TQuilletApplication::TQuilletApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QString::fromLatin1(KProgramVersion));
}

bool TQuilletApplication::notify(QObject* receiver, QEvent* event)
{
    // Nothing may leave here: an exception passing through Qt's event loop ends the program.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        try {
            ReportUnexpectedError(QString::fromLocal8Bit(error.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            ReportUnexpectedError(QStringLiteral("An unknown error (not a standard exception)"));
        } catch (...) {
        }
    }
    return false;
}

void TQuilletApplication::ReportUnexpectedError(const QString& what)
{
    const QString message = what.left(KMessageLimit);
    QByteArray report = KCrashReportStart;
    const QDateTime now = QDateTime::currentDateTime();
    // Local time with its offset, so that the line means the same anywhere.
    report += "Date: " + now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
    report += '\n';
    report += EnvironmentLines();
    report += "Error: " + message.toUtf8() + "\n\n";
    const QString path = BugReportPath();
    QString why;
    const bool saved = AppendReport(path, report, why);

    QString text = QStringLiteral("An unexpected error ended the command:\n\n%1").arg(message);
    if (saved)
        text += QStringLiteral("\n\nA report was saved to %1.").arg(path);
    else if (!GReportFolder.isEmpty())
        text += QStringLiteral("\n\nNo report could be saved to %1: %2.")
                    .arg(path.isEmpty() ? GReportFolder : path, why);
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [text] { ShowDialog(text); }, Qt::QueuedConnection);
        return;
    }
    ShowDialog(text);
}

void TQuilletApplication::SetDialogHook(std::function<void(const QString& text)> hook)
{
    DialogHook() = std::move(hook);
}

void TQuilletApplication::SetReportFolder(const QString& folder)
{
    GReportFolder = folder;
}

QString BugReportPath()
{
    if (GReportFolder.isEmpty() || !QDir().mkpath(GReportFolder))
        return {};
    return GReportFolder + QStringLiteral("/bugreport.txt");
}

void InstallFatalSignalReport()
{
    const QString path = BugReportPath();
    if (!path.isEmpty()) {
        const QMutexLocker lock(&ReportMutex());
        TrimReportFile(path);
    }
    InstallFatalSignalWriter(QFile::encodeName(path).constData(), EnvironmentLines().constData());
}
