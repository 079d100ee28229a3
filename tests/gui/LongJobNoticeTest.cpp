// SPDX-License-Identifier: MIT
// The desktop notification at the end of a long job, on the real windows offscreen with a
// private session bus (a real dbus-daemon) and a notification service of the test's own that
// records every call: a scan, a deletion and a restore that ran past the threshold while
// another window was active each end with one line of outcome; a short job, or one watched to
// its end, sends nothing. Without a bus, or without a service on it, nothing is logged.
#include "forms/LongJobNotice.h"
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"
#include "platform/gui/DesktopNotification.h"
#include "worker/Unit_ScanThread.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The notification service: records what each call asks to show.
class TNotificationRecorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct TCall
    {
        QString FApplication;
        QString FSummary;
        QString FBody;
    };
    std::vector<TCall> FCalls;

public slots:
    uint Notify(const QString& application, uint /*replaces*/, const QString& /*icon*/,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& /*hints*/, int /*timeout*/)
    {
        FCalls.push_back({application, summary, body});
        return static_cast<uint>(FCalls.size());
    }
};

// Every message Qt logs while the object lives.
class TLogCapture
{
public:
    TLogCapture() { FOld = qInstallMessageHandler(&TLogCapture::Handle); }
    ~TLogCapture() { qInstallMessageHandler(FOld); }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        Lines().append(text);
    }
    QtMessageHandler FOld = nullptr;
};

class LongJobNotice : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        FCloseWizard = false;
        FElsewhere.setWindowTitle(u"another program"_s);
        SetMessageBoxHook([](const TMessageBoxRequest& box) {
            return box.FButtons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        TLongJobNotice::SetThresholdMs(10000);
        if (Quillet_FormRestore->isVisible())
            Quillet_FormRestore->reject();
        TProgramFixture::TearDown();
        if (FBus) {
            FBus->kill();
            FBus->waitForFinished(5000);
        }
    }

    // A session bus of the test's own; its address, empty when dbus-daemon cannot be started.
    QString StartBus()
    {
        FBus = std::make_unique<QProcess>();
        FBus->start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        if (!FBus->waitForStarted(5000))
            return {};
        while (!FBus->canReadLine()) {
            if (!FBus->waitForReadyRead(15000))
                return {};
        }
        return QString::fromUtf8(FBus->readLine()).trimmed();
    }

    // The user looks at another window, or at the program's main window.
    void LookElsewhere()
    {
        FElsewhere.show();
        FElsewhere.activateWindow();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == &FElsewhere; }));
    }
    void LookAtTheProgram()
    {
        FMain->activateWindow();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == FMain; }));
    }

    // Scans `root` from the wizard, shown without a modal loop of its own; the active window
    // stays as it is.
    void Scan(const TTempTree& tree)
    {
        QWidget* active = QApplication::activeWindow();
        ASSERT_NE(active, nullptr);
        // Shown, the wizard takes the focus; only then can it be given back.
        Quillet_FormScanWizard->show();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == Quillet_FormScanWizard; }));
        active->activateWindow();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == active; }));
        Quillet_FormScanWizard->StartOnFolder(tree.Root());
        ASSERT_FALSE(Quillet_FormScanWizard->isVisible());
    }

    QWidget FElsewhere;
    std::unique_ptr<QProcess> FBus;
};

TEST_F(LongJobNotice, LongJobsEndedWhileTheUserWasElsewhereAreAnnounced)
{
    const QString address = StartBus();
    if (address.isEmpty())
        GTEST_SKIP() << "dbus-daemon cannot be started";
    // Set before the program's first use of the bus.
    const TEnvGuard busAddress("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection service = QDBusConnection::connectToBus(address, u"recorder"_s);
    ASSERT_TRUE(service.isConnected());
    TNotificationRecorder recorder;
    ASSERT_TRUE(service.registerObject(u"/org/freedesktop/Notifications"_s, &recorder,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.Notifications"_s));

    // Calls arrive in the order sent: a notification that should not have gone out would come
    // before the one awaited.
    const auto nextCall = [&](std::size_t count) {
        return Pump([&] { return recorder.FCalls.size() >= count; });
    };
    TTempTree one;
    one.Dir("a");
    one.File("f");
    TTempTree two;
    two.Dir("a");
    two.Dir("b");
    two.File("f");
    // Three rows, one of them a nested empty tree: counts are in folders, not rows.
    TTempTree three;
    for (const char* name : {"a/x/y", "b", "c"})
        three.Dir(name);
    three.File("f");

    LookElsewhere();
    Scan(one); // shorter than the threshold
    TLongJobNotice::SetThresholdMs(0);
    LookAtTheProgram();
    Scan(two); // watched to its end
    LookElsewhere();
    Scan(three);
    ASSERT_TRUE(nextCall(1));
    ASSERT_EQ(recorder.FCalls.size(), 1u);
    EXPECT_EQ(recorder.FCalls[0].FApplication.toStdString(), "Quillet");
    EXPECT_EQ(recorder.FCalls[0].FSummary.toStdString(), "Quillet");
    EXPECT_EQ(recorder.FCalls[0].FBody.toStdString(), "5 empty folders found");

    // A deletion of the three, one of which is no longer empty.
    ASSERT_EQ(FMain->FListModel->rowCount(), 3);
    FMain->FListModel->SetAllChecked(true);
    three.File("c/new");
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    ASSERT_TRUE(nextCall(2));
    EXPECT_EQ(recorder.FCalls[1].FBody.toStdString(), "Deleted 4 folders; 1 could not be deleted");

    // The restore of that point, with a file where one of its folders goes.
    three.File("b");
    TQuillet_FormRestore* restore = Quillet_FormRestore;
    restore->show();
    ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == restore; }));
    ASSERT_EQ(restore->FRestoreModel->rowCount(), 1);
    restore->ListView_Restore->setCurrentIndex(restore->FRestoreModel->index(0, 0));
    restore->ListView_RestoreClick();
    LookElsewhere();
    restore->Button_Restroe_RestoreClick();
    ASSERT_TRUE(nextCall(3));
    EXPECT_EQ(recorder.FCalls[2].FBody.toStdString(),
              "Re-created 3 folders; 1 could not be re-created");
    EXPECT_TRUE(three.IsFolder("a/x/y"));
    EXPECT_EQ(recorder.FCalls.size(), 3u);
}

TEST_F(LongJobNotice, WithoutABusNothingIsSentAndNothingLogged)
{
    TTempTree tree;
    tree.Dir("a");
    tree.File("f");
    TLongJobNotice::SetThresholdMs(0);
    // The first look settles it for the process: no address at all, as a session without a bus.
    for (const char* address : {"", "unix:path=/nonexistent/bus"}) {
        SCOPED_TRACE(address);
        const TEnvGuard busAddress("DBUS_SESSION_BUS_ADDRESS", address);
        const TEnvGuard noDisplay("DISPLAY"); // no bus found through an X server either
        qunsetenv("DISPLAY");
        if (*address == '\0')
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        const TLogCapture log;
        TLogCapture::Lines().clear();
        EXPECT_FALSE(ShowDesktopNotification(u"Quillet"_s, u"1 empty folders found"_s));
        LookElsewhere();
        Scan(tree);
        EXPECT_EQ(FMain->FListModel->rowCount(), 1);
        EXPECT_EQ(TLogCapture::Lines().join(u'\n').toStdString(), "");
    }
}

TEST_F(LongJobNotice, ABusWithoutANotificationServiceLogsNothing)
{
    const QString address = StartBus();
    if (address.isEmpty())
        GTEST_SKIP() << "dbus-daemon cannot be started";
    const TEnvGuard busAddress("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    TTempTree tree;
    tree.Dir("a");
    tree.File("f");
    TLongJobNotice::SetThresholdMs(0);
    const TLogCapture log;
    TLogCapture::Lines().clear();
    LookElsewhere();
    Scan(tree);
    EXPECT_EQ(FMain->FListModel->rowCount(), 1);
    // The bus's error answer to the notification comes before the answer to this question.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    EXPECT_FALSE(bus.interface()->isServiceRegistered(u"org.freedesktop.Notifications"_s).value());
    PumpFor(50);
    EXPECT_EQ(TLogCapture::Lines().join(u'\n').toStdString(), "");
}

// The singular text is taken for a count of 1 only: not for 0, 11, 21 or 1 001.
TEST(NoticeLineTest, CountsAreGroupedInThreesAndATextWithoutPlaceholderStays)
{
    const struct
    {
        const char* FText;
        const char* FOne;
        qint64 FCount;
        const char* FLine;
    } cases[] = {
        {"%1 empty folders found", "%1 empty folder found", 0, "0 empty folders found"},
        {"%1 empty folders found", "%1 empty folder found", 1, "1 empty folder found"},
        {"%1 empty folders found", "%1 empty folder found", 312, "312 empty folders found"},
        {"Re-created %1 folders", "Re-created %1 folder", 1, "Re-created 1 folder"},
        {"Re-created %1 folders", "Re-created %1 folder", 11, "Re-created 11 folders"},
        {"Deleted %1 folders", "Deleted %1 folder", 2040, "Deleted 2 040 folders"},
        {"Deleted %1 folders", "Deleted %1 folder", 1001, "Deleted 1 001 folders"},
        {"%1 konnten nicht gelöscht werden", "%1 konnte nicht gelöscht werden", 1,
         "1 konnte nicht gelöscht werden"},
        {"%1 Ordner gelöscht", "%1 Ordner gelöscht", 1234567, "1 234 567 Ordner gelöscht"},
        {"Done", "Done", 5, "Done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FLine);
        EXPECT_EQ(NoticeLine(QString::fromUtf8(c.FText), QString::fromUtf8(c.FOne), c.FCount)
                      .toStdString(),
                  c.FLine);
        if (c.FCount != 1) { // with no singular given, the one text serves every count
            EXPECT_EQ(NoticeLine(QString::fromUtf8(c.FText), c.FCount).toStdString(), c.FLine);
        }
    }
}

} // namespace

#include "LongJobNoticeTest.moc"
