// SPDX-License-Identifier: MIT
// The program started on a folder, on the real windows offscreen: the first activation's wizard
// scans it as if the user had chosen it and pressed Scan; a folder it cannot scan leaves the
// wizard open on it with the reason. A real second start of the built program hands its folder
// over through the single-instance socket: an idle copy scans it, a busy one says so and
// changes nothing.
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"
#include "platform/gui/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Holds the worker's next scan at its first step until released (or a minute has passed), so
// that a test acts while the scan runs; lets go when it goes.
class THeldScan
{
public:
    explicit THeldScan(TQuilletThread& worker) : FWorker(worker)
    {
        FWorker.FProgressProbe = [this](std::int32_t) {
            std::unique_lock guard(FLock);
            if (FHeld)
                return;
            FHeld = true;
            FWake.wait_for(guard, std::chrono::seconds(60), [this] { return FReleased; });
        };
    }
    ~THeldScan()
    {
        Release();
        FWorker.FProgressProbe = {};
    }
    bool Held()
    {
        const std::lock_guard guard(FLock);
        return FHeld;
    }
    void Release()
    {
        const std::lock_guard guard(FLock);
        FReleased = true;
        FWake.notify_all();
    }

private:
    TQuilletThread& FWorker;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FHeld = false;
    bool FReleased = false;
};

class StartFolder : public TProgramFixture
{
protected:
    QStringList Paths() const
    {
        QStringList out;
        for (const auto& row : FMain->FListModel->Rows())
            out.append(row.FPath);
        return out;
    }
    bool WizardOpen() const { return Quillet_FormScanWizard->isVisible(); }
    // Shows the main window, then the wizard without a modal loop of its own, so that the test
    // goes on while it is open.
    void ShowMainWithWizard()
    {
        ShowMain();
        FCloseWizard = false;
        Quillet_FormScanWizard->show();
        ASSERT_TRUE(WizardOpen());
    }
    // Closes the wizard that the first activation opened, so that the copy is idle.
    void ShowMainIdle() { ShowMain(); }
};

TEST_F(StartFolder, TheFirstActivationsWizardScansTheStartFolder)
{
    TTempTree tree;
    tree.Dir("A/B");
    tree.Dir("C");
    tree.File("D/f");
    FCloseWizard = false;
    FMain->SetStartFolder(tree.Root());
    FMain->show();
    // The wizard opens, scans, loads the rows and closes: nobody clicked anything.
    ASSERT_TRUE(Pump([&] { return !Paths().isEmpty() && !WizardOpen(); }));
    EXPECT_EQ(Paths(), (QStringList{tree.Path(u"A"_s), tree.Path(u"C"_s)}));
    EXPECT_EQ(WorkerThread->FScanRoots, QStringList{tree.RootSlash()});
    EXPECT_TRUE(Quillet_FormScanWizard->RadioButton_ScanFolder->isChecked());
    EXPECT_EQ(Quillet_FormScanWizard->Edit_ScanPath->text(), tree.Root());
}

// Every refusal leaves the wizard on the folder, in folder mode, with a warning that says why,
// and scans nothing: the list keeps its rows.
TEST_F(StartFolder, AFolderThatCannotBeScannedLeavesTheWizardOnItWithTheReason)
{
    TTempTree tree;
    tree.Dir("trail /x");
    tree.Dir("plain/x");
    tree.File("plain/f");
    const struct
    {
        const char* FName;
        QString FFolder;
        bool FHeldExactly;
        const QString* FWhy;
    } cases[] = {
        {"missing", tree.Path(u"gone"_s), true, &D_ScanFolderMissing},
        {"a file", tree.Path(u"plain/f"_s), true, &D_ScanFolderMissing},
        {"a trailing blank", tree.Path(u"trail "_s), true, &D_ScanFolderNotHeld},
        {"bytes of another encoding", tree.Path(u"plain"_s), false, &D_ScanFolderNotHeld},
        {"a kernel file system", u"/proc/self"_s, true, &D_ScanFolderSystem},
    };
    std::vector<TMessageBoxRequest> boxes;
    SetMessageBoxHook([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    });
    ShowMainWithWizard();
    FMain->AddScanResults(FoundFolders({u"/old/row/"_s}, {QString()}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        boxes.clear();
        WorkerThread->FScanRoots.clear();
        FMain->ScanHandedFolder(c.FFolder, c.FHeldExactly);
        ASSERT_TRUE(Pump([&] { return !boxes.empty(); }));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].FIcon, QMessageBox::Warning);
        EXPECT_TRUE(boxes[0].FText.startsWith(*c.FWhy)) << boxes[0].FText.toStdString();
        // A root is resolved before it is judged: the message names the real folder.
        const QString real = QFileInfo(c.FFolder).canonicalFilePath();
        EXPECT_TRUE(boxes[0].FText.contains(real.isEmpty() ? c.FFolder : real))
            << boxes[0].FText.toStdString();
        EXPECT_TRUE(WorkerThread->FScanRoots.isEmpty());
        EXPECT_EQ(Paths(), QStringList{u"/old/row"_s});
        EXPECT_TRUE(WizardOpen());
        EXPECT_TRUE(Quillet_FormScanWizard->RadioButton_ScanFolder->isChecked());
        EXPECT_EQ(Quillet_FormScanWizard->Edit_ScanPath->text(), c.FFolder);
    }
    SetMessageBoxHook({});
}

// This process is the running copy, listening on a private runtime folder; the built program
// is the second start.
class HandOver : public StartFolder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid());
        ASSERT_TRUE(QFile::setPermissions(FRuntime.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        FRuntimeEnv = std::make_unique<TEnvGuard>("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
        StartFolder::SetUp();
        FInstance =
            std::make_unique<TSingleInstance>(u"_Corvana_Quillet_"_s, u"TQuillet_FormMain"_s);
        ASSERT_TRUE(FInstance->TryBecomeTheOnlyCopy());
        ConnectSecondStarts(*FInstance, FMain);
        ASSERT_TRUE(FInstance->Listen());
    }
    void TearDown() override
    {
        if (FSecond)
            FSecond->waitForFinished(5000);
        FSecond.reset();
        StartFolder::TearDown();
        FInstance.reset();
    }

    // Starts the built program with `folder`, without waiting for it.
    void StartSecond(const QString& folder) { StartSecond(QStringList{folder}); }
    void StartSecond(const QStringList& arguments, const QString& workDir = {})
    {
        FSecond = StartedProgram(arguments, workDir);
    }
    static std::unique_ptr<QProcess> StartedProgram(const QStringList& arguments,
                                                    const QString& workDir = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        if (!workDir.isEmpty())
            process->setWorkingDirectory(workDir);
        process->start(QString::fromUtf8(QUILLET_BIN), arguments);
        return process;
    }
    static bool EndedWith(const QProcess& process, int code)
    {
        return process.state() == QProcess::NotRunning &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == code;
    }
    // The folders the busy note names, one a line below its text.
    QStringList BusyNoteFolders() const
    {
        const QMessageBox* note = BusyNote();
        if (note == nullptr)
            return {};
        const QString text = note->text();
        const qsizetype at = text.indexOf(u"\n\n"_s);
        return at < 0 ? QStringList() : text.mid(at + 2).split(u'\n');
    }
    bool SecondEndedWith(int code) const
    {
        return FSecond && FSecond->state() == QProcess::NotRunning &&
               FSecond->exitStatus() == QProcess::NormalExit && FSecond->exitCode() == code;
    }
    QMessageBox* BusyNote() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"MessageBox_HandOverBusy"_s && w->isVisible())
                return qobject_cast<QMessageBox*>(w);
        return nullptr;
    }

    QTemporaryDir FRuntime;
    std::unique_ptr<TEnvGuard> FRuntimeEnv;
    std::unique_ptr<TSingleInstance> FInstance;
    std::unique_ptr<QProcess> FSecond;
};

// Idle is the main window on its own, and the wizard waiting for its user: both take the folder.
TEST_F(HandOver, AnIdleCopyScansTheFolderOfASecondStart)
{
    TTempTree tree;
    tree.Dir("A/B");
    tree.Dir("C");
    tree.File("f"); // or the root itself would be the one empty tree
    const QStringList found{tree.Path(u"A"_s), tree.Path(u"C"_s)};
    ShowMainIdle();
    FCloseWizard = false;

    StartSecond(tree.Root());
    ASSERT_TRUE(Pump([&] { return SecondEndedWith(0); }, 15000))
        << FSecond->readAll().toStdString();
    ASSERT_TRUE(Pump([&] { return Paths() == found && !WizardOpen(); }));

    FMain->FListModel->Clear();
    QTimer secondStart;
    QObject::connect(&secondStart, &QTimer::timeout, FMain, [&] {
        if (WizardOpen()) {
            secondStart.stop();
            StartSecond(tree.Root());
        }
    });
    secondStart.start(5);
    FMain->dxBarButton_File_ScanClick(); // the wizard, open until the handed folder's scan ends
    ASSERT_TRUE(Pump([&] { return SecondEndedWith(0); }, 15000))
        << FSecond->readAll().toStdString();
    EXPECT_EQ(Paths(), found);
    EXPECT_FALSE(WizardOpen());
}

// While a scan runs, a second start brings the window forward and is told nothing else: the copy
// says that it is busy, and the running scan goes on to its own result.
TEST_F(HandOver, ABusyCopySaysSoAndScansNothing)
{
    TTempTree running;
    running.Dir("A");
    running.File("f");
    TTempTree handed;
    handed.Dir("B");
    handed.File("f");
    ShowMainIdle();
    FCloseWizard = false;

    // The scan holds at its first step until the second start has had its answer.
    THeldScan hold(*WorkerThread);
    QString note;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, FMain, [&] {
        if (!FSecond) {
            if (hold.Held())
                StartSecond(handed.Root());
        } else if (SecondEndedWith(0) && BusyNote() != nullptr) {
            steps.stop();
            note = BusyNote()->text();
            hold.Release();
        } else if (FSecond->state() == QProcess::NotRunning && !SecondEndedWith(0)) {
            steps.stop();
            hold.Release();
        }
    });
    steps.start(5);
    FMain->ScanHandedFolder(running.Root()); // returns once its scan has ended
    hold.Release();

    ASSERT_TRUE(FSecond);
    EXPECT_TRUE(SecondEndedWith(0)) << FSecond->readAll().toStdString();
    EXPECT_TRUE(note.startsWith(D_HandOverBusy)) << note.toStdString();
    EXPECT_TRUE(note.contains(handed.Root())) << note.toStdString();
    EXPECT_EQ(WorkerThread->FScanRoots, QStringList{running.RootSlash()});
    EXPECT_EQ(Paths(), QStringList{running.Path(u"A"_s)});
    EXPECT_TRUE(FMain->isVisible());

    // The note waits for its user, so the copy is still busy: a further start's folder is named
    // in the same note, not in another one.
    QMessageBox* shown = BusyNote();
    ASSERT_NE(shown, nullptr);
    FMain->ScanHandedFolder(u"/the/next/folder"_s);
    EXPECT_EQ(BusyNote(), shown);
    EXPECT_TRUE(shown->text().endsWith(u"/the/next/folder"_s)) << shown->text().toStdString();
    qsizetype notes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        notes += w->objectName() == u"MessageBox_HandOverBusy"_s && w->isVisible() ? 1 : 0;
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(Paths(), QStringList{running.Path(u"A"_s)});
    shown->close();
}

// A file manager hands over every selected folder: one start with several folders has them
// scanned in one job, rows of every folder in one list; one that cannot be scanned is named,
// and the others are still scanned. After "--" every argument is a folder, "--help" too.
TEST_F(HandOver, EveryFolderOfASecondStartIsScannedInOneJob)
{
    TTempTree one;
    one.Dir("A/inner");
    one.File("f");
    TTempTree two;
    two.Dir("B");
    two.File("f");
    const QString missing = one.Path(u"gone"_s);
    std::vector<TMessageBoxRequest> boxes;
    SetMessageBoxHook([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    });
    ShowMainIdle();
    FCloseWizard = false;

    StartSecond({one.Root(), missing, two.Root()});
    ASSERT_TRUE(
        Pump([&] { return SecondEndedWith(0) && !Paths().isEmpty() && !WizardOpen(); }, 15000))
        << FSecond->readAll().toStdString();
    QStringList rows = Paths();
    rows.sort();
    QStringList expected{one.Path(u"A"_s), two.Path(u"B"_s)};
    expected.sort();
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(WorkerThread->FScanRoots, (QStringList{one.RootSlash(), two.RootSlash()}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].FText, D_ScanFolderMissing + u"\n\n"_s + missing);

    // A folder inside another given after it is scanned with that one, once.
    FMain->FListModel->Clear();
    boxes.clear();
    StartSecond({two.Path(u"B"_s), two.Root()});
    ASSERT_TRUE(
        Pump([&] { return SecondEndedWith(0) && !Paths().isEmpty() && !WizardOpen(); }, 15000))
        << FSecond->readAll().toStdString();
    EXPECT_EQ(Paths(), QStringList{two.Path(u"B"_s)});
    EXPECT_EQ(WorkerThread->FScanRoots, QStringList{two.RootSlash()});
    EXPECT_TRUE(boxes.empty());

    // "--help" after "--" is a folder of the working folder, not the help.
    TTempTree odd;
    odd.Dir("--help/C");
    odd.File("--help/f");
    FMain->FListModel->Clear();
    boxes.clear();
    StartSecond({u"--"_s, u"--help"_s}, odd.Root());
    ASSERT_TRUE(
        Pump([&] { return SecondEndedWith(0) && !Paths().isEmpty() && !WizardOpen(); }, 15000))
        << FSecond->readAll().toStdString();
    EXPECT_EQ(Paths(), QStringList{odd.Path(u"--help/C"_s)});
    EXPECT_FALSE(FSecond->readAll().contains("Usage"));
    EXPECT_TRUE(boxes.empty());
    SetMessageBoxHook({});
}

// Twenty second starts at once, each with a folder of its own: every folder is scanned (the
// starts that come before the first scan begins join it) or named in the one busy note.
TEST_F(HandOver, EveryFolderOfManyStartsAtOnceIsScannedOrNamed)
{
    constexpr int KStarts = 20;
    std::vector<std::unique_ptr<TTempTree>> trees;
    QStringList roots;
    for (int i = 0; i < KStarts; ++i) {
        trees.push_back(std::make_unique<TTempTree>());
        trees.back()->Dir("E");
        trees.back()->File("f");
        roots.append(trees.back()->Root());
    }
    ShowMainIdle();
    FCloseWizard = false;

    // The scan holds at its first step until every folder is accounted for.
    THeldScan hold(*WorkerThread);
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const QString& root : roots)
        starts.push_back(StartedProgram({root}));
    QStringList scanned;
    QStringList named;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, FMain, [&] {
        const bool ended = std::all_of(starts.cbegin(), starts.cend(), [](const auto& p) {
            return p->state() == QProcess::NotRunning;
        });
        if (!hold.Held() || !ended)
            return;
        const qsizetype accounted = WorkerThread->FScanRoots.size() + BusyNoteFolders().size();
        if (accounted < KStarts && std::all_of(starts.cbegin(), starts.cend(),
                                               [](const auto& p) { return EndedWith(*p, 0); }))
            return; // the last hand-overs are still on their way to the window
        steps.stop();
        for (const QString& root : WorkerThread->FScanRoots)
            scanned.append(root.chopped(1));
        named = BusyNoteFolders();
        hold.Release();
    });
    steps.start(5);
    ASSERT_TRUE(Pump([&] { return !steps.isActive() && !WizardOpen(); }, 120000));
    hold.Release();

    for (const auto& start : starts)
        EXPECT_TRUE(EndedWith(*start, 0)) << start->readAll().toStdString();
    EXPECT_FALSE(scanned.isEmpty());
    QStringList all = scanned + named;
    all.sort();
    QStringList expected = roots;
    expected.sort();
    EXPECT_EQ(all, expected) << "scanned: " << scanned.join(u' ').toStdString()
                             << "\nnamed: " << named.join(u' ').toStdString();
    QStringList rows;
    for (const QString& root : scanned)
        rows.append(root + u"/E"_s);
    rows.sort();
    QStringList listed = Paths();
    listed.sort();
    EXPECT_EQ(listed, rows);
    if (QMessageBox* note = BusyNote())
        note->close();
}

// A folder whose path is longer than the message can carry is named on the second start's
// standard error, and the running copy says that it was too long where the busy note shows;
// nothing is scanned.
TEST_F(HandOver, AFolderTooLongToHandOverIsSaidOnBothSides)
{
    ShowMainIdle();
    FCloseWizard = false;
    const QString tooLong = u'/' + QString(int(TSingleInstance::KMaxFolderBytes) + 10, u'a');
    StartSecond(tooLong);
    ASSERT_TRUE(Pump([&] { return SecondEndedWith(0) && BusyNote() != nullptr; }, 15000));
    const QString said = QString::fromLocal8Bit(FSecond->readAll());
    EXPECT_TRUE(said.contains(u"too long to hand over"_s)) << said.toStdString();
    EXPECT_EQ(BusyNote()->text(), D_HandOverTooLong);
    EXPECT_TRUE(Paths().isEmpty());
    EXPECT_FALSE(WizardOpen());
    BusyNote()->close();
}

} // namespace
