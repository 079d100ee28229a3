// SPDX-License-Identifier: MIT
// The restore dialog on the real windows offscreen, with real folders and a real Restore.ini.
#include "common/AppFrame_New.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/RestoreStore.h"
#include "common/TextFile.h"
#include "controls/PImageProgress.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "worker/Unit_ScanThread.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Hands every event the application sees to `seen`.
class TEventCounter : public QObject
{
public:
    TEventCounter(std::function<void(QEvent*)> seen, QObject* parent)
        : QObject(parent), FSeen(std::move(seen))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        FSeen(event);
        return false;
    }

private:
    std::function<void(QEvent*)> FSeen;
};

struct TShownMessage
{
    QString FText;
    QString FTitle;
    QMessageBox::Icon FIcon;
    QMessageBox::StandardButton FDefault;
};

class RestoreDialog : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        FDialog = Quillet_FormRestore;
        SetMessageBoxHook([this](const TMessageBoxRequest& box) {
            EXPECT_EQ(box.FOwner, FDialog);
            FMessages.append({box.FText, box.FTitle, box.FIcon, box.FDefault});
            return box.FButtons.testFlag(FAnswer) ? FAnswer : QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        if (FDialog->isVisible())
            FDialog->reject();
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }

    // Records a restore point of `folders` (relative to `tree`) and returns its section name.
    QString Record(const TTempTree& tree, const QStringList& folders, int minute)
    {
        const QDateTime when(QDate(2024, 3, 5), QTime(10, minute, 7));
        QList<TRestoreRow> rows;
        for (int i = 0; i < folders.size(); ++i)
            rows.append({folders[i].section(u'/', -1), i, tree.Path(folders[i])});
        EXPECT_TRUE(RecordRestorePoint(*AppFrame, rows, when));
        return RestorePointName(when);
    }
    QStringList FileSections() const
    {
        QStringList sections;
        TIniFile(RestoreFilePath(*AppFrame)).ReadSections(sections);
        return sections;
    }
    QStringList ListedPoints() const
    {
        QStringList out;
        for (int i = 0; i < FDialog->FRestoreModel->rowCount(); ++i)
            out.append(FDialog->FRestoreModel->item(i)->text());
        return out;
    }
    QStringList ListedFolders() const
    {
        const QAbstractItemModel* rows = FDialog->ListView_Details->model();
        QStringList out;
        for (int i = 0; i < rows->rowCount(); ++i)
            out.append(rows->index(i, 0).data().toString() + u'|' +
                       rows->index(i, 1).data().toString());
        return out;
    }
    static QStringList Folders(const TTempTree& tree, const QStringList& names)
    {
        QStringList out;
        for (const QString& name : names)
            out.append(name + u'|' + tree.Path(name));
        return out;
    }
    // The details list's rows as the screen shows them.
    QImage OnScreen() const
    {
        const QWidget* rows = FDialog->ListView_Details->viewport();
        const QPoint at = rows->mapTo(FDialog, QPoint(0, 0));
        return FDialog->screen()
            ->grabWindow(FDialog->winId(), at.x(), at.y(), rows->width(), rows->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The same rows painted afresh.
    QImage Painted() const
    {
        return FDialog->ListView_Details->viewport()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    }
    // Whether the screen comes to show the rows as they are, once the dialog repaints.
    bool ShownOnScreen()
    {
        return Pump([&] { return OnScreen() == Painted(); }, 2000);
    }
    // Selects the named restore point as a click does.
    void Click(const QString& point)
    {
        const int row = static_cast<int>(ListedPoints().indexOf(point));
        ASSERT_GE(row, 0);
        FDialog->ListView_Restore->setCurrentIndex(FDialog->FRestoreModel->index(row, 0));
        FDialog->ListView_RestoreClick();
    }
    // Writes Restore.ini by hand, one point per name with its folders (relative to `tree`), so
    // that the names can start with letters a typed key picks.
    void WritePoints(const TTempTree& tree,
                     const QList<std::pair<QString, QStringList>>& points) const
    {
        QStringList lines;
        for (const auto& [name, folders] : points) {
            lines.append(u'[' + name + u']');
            for (int i = 0; i < folders.size(); ++i)
                lines.append(folders[i] + QString::number(i) + u'=' + tree.Path(folders[i]));
            lines.append(QString());
        }
        ASSERT_TRUE(WriteTextFile(RestoreFilePath(*AppFrame), lines));
    }
    // A real mouse click on the row of the restore point list.
    void MouseClick(int row) const
    {
        QTreeView* list = FDialog->ListView_Restore;
        const QRect rect = list->visualRect(FDialog->FRestoreModel->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // Shows the dialog as the active window, the keyboard's target.
    void ShowActive()
    {
        FDialog->show();
        FDialog->activateWindow();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == FDialog; }));
    }
    bool CommandsEnabled() const
    {
        return FDialog->Button_Restroe_Delete->isEnabled() &&
               FDialog->Button_Restroe_Restore->isEnabled();
    }
    bool CommandsDisabled() const
    {
        return !FDialog->Button_Restroe_Delete->isEnabled() &&
               !FDialog->Button_Restroe_Restore->isEnabled();
    }
    static int Existing(const TTempTree& tree, const QStringList& folders)
    {
        int n = 0;
        for (const QString& f : folders)
            n += tree.IsFolder(f.toStdString()) ? 1 : 0;
        return n;
    }
    // Runs `action` once, as soon as the job has re-created its first folder.
    void OnceUnderWay(const std::function<void()>& action)
    {
        auto* timer = new QTimer(FDialog);
        QObject::connect(timer, &QTimer::timeout, FDialog, [this, timer, action] {
            if (FDialog->Restoring() && WorkerThread->FProgressPos >= 1) {
                timer->stop();
                timer->deleteLater();
                action();
            }
        });
        timer->start(5);
    }
    static QStringList ManyFolders(int n)
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out.append(u"many/f"_s + QString::number(i));
        return out;
    }

    TQuillet_FormRestore* FDialog = nullptr;
    QList<TShownMessage> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
};

TEST_F(RestoreDialog, TheCommandOpensTheDialogCentredWithAnEmptyStore)
{
    bool seen = false;
    QRect dialogFrame;
    QTimer::singleShot(0, FDialog, [&] {
        seen = FDialog->isVisible() && FDialog->isModal();
        dialogFrame = FDialog->frameGeometry();
        EXPECT_TRUE(ListedPoints().isEmpty());
        EXPECT_TRUE(CommandsDisabled());
        FDialog->Button_Restroe_Cancel->click();
    });
    FMain->Command(u"dxBarButton_Tool_Restore"_s)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(FDialog->isVisible());
    const QRect main = FMain->frameGeometry();
    EXPECT_EQ(dialogFrame.left(), main.left() + (main.width() - dialogFrame.width()) / 2);
    EXPECT_EQ(dialogFrame.top(), main.top() + (main.height() - dialogFrame.height()) / 2);
}

TEST_F(RestoreDialog, AFullRestoreRecreatesOnlyThatPointAndErasesIt)
{
    TTempTree tree;
    const QString older = Record(tree, {u"old"_s}, 1);
    // "b/inner" went with "b" when it was deleted; only the listed "b" comes back.
    const QString point = Record(tree, {u"a"_s, u"b"_s}, 2);
    FDialog->show();
    EXPECT_EQ(ListedPoints(), (QStringList{older, point}));
    EXPECT_TRUE(CommandsDisabled());
    Click(point);
    EXPECT_EQ(ListedFolders(),
              (QStringList{u"a|"_s + tree.Path(u"a"_s), u"b|"_s + tree.Path(u"b"_s)}));
    EXPECT_TRUE(CommandsEnabled());

    FDialog->Button_Restroe_Restore->click();

    EXPECT_TRUE(tree.IsFolder("a"));
    EXPECT_TRUE(tree.IsFolder("b"));
    EXPECT_FALSE(tree.Exists("b/inner"));
    EXPECT_FALSE(tree.Exists("old"));
    EXPECT_EQ(ListedPoints(), QStringList{older});
    EXPECT_EQ(FileSections(), QStringList{older});
    EXPECT_TRUE(ListedFolders().isEmpty());
    EXPECT_TRUE(CommandsDisabled());
    EXPECT_TRUE(FDialog->Button_Restroe_Delete->isVisible());
    EXPECT_FALSE(FDialog->imgProgressBar_Restore->visible());
    EXPECT_TRUE(FDialog->Button_Restroe_Cancel->isEnabled());
    ASSERT_EQ(FMessages.size(), 2);
    EXPECT_EQ(FMessages[0].FText, D_RestoreSure);
    EXPECT_EQ(FMessages[0].FTitle, u"Restore"_s);
    EXPECT_EQ(FMessages[0].FIcon, QMessageBox::Question);
    EXPECT_EQ(FMessages[0].FDefault, QMessageBox::Cancel);
    EXPECT_EQ(FMessages[1].FText, D_RestoreFinish);
    EXPECT_EQ(FMessages[1].FIcon, QMessageBox::Information);
}

// Stop lies under Restore while no restore runs: out of sight it takes no Tab stop and no key,
// so a stray press cannot cut the next restore short.
TEST_F(RestoreDialog, TheHiddenStopTakesNoFocusAndNoPress)
{
    TTempTree tree;
    const QString point = Record(tree, {u"a"_s, u"b"_s}, 3);
    ShowActive();
    Click(point);
    // Focus moves only once the window is active, which is asynchronous: wait for each state
    // before the next key, so a Tab never goes to no widget at all.
    FDialog->Button_Restroe_Delete->setFocus();
    ASSERT_TRUE(
        Pump([&] { return QApplication::focusWidget() == FDialog->Button_Restroe_Delete; }));
    for (int i = 0; i < 2; ++i) {
        QWidget* const from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, Qt::Key_Tab);
        ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() != from; }));
        EXPECT_NE(QApplication::focusWidget(), FDialog->Button_Stop);
    }
    QTest::keyClick(FDialog->Button_Stop, Qt::Key_Space);
    FDialog->Button_Restroe_Restore->click();
    EXPECT_TRUE(tree.IsFolder("a"));
    EXPECT_TRUE(tree.IsFolder("b"));
    EXPECT_TRUE(FileSections().isEmpty()); // restored whole, so the point is gone
}

// A path longer than its column is shortened in its middle, so both its start and its folder
// stay in sight, and the whole of it is the row's tooltip.
TEST_F(RestoreDialog, LongPathsAreShortenedInTheMiddleWithTheWholePathAsTooltip)
{
    TTempTree tree;
    const QString deep = u"a-rather-long-folder-name/and-another-long-one/and-a-third/leaf"_s;
    const QString point = Record(tree, {deep}, 4);
    FDialog->show();
    ASSERT_TRUE(Pump([&] { return FDialog->isVisible(); }));
    Click(point);
    const QAbstractItemModel* rows = FDialog->ListView_Details->model();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 1).data(Qt::ToolTipRole).toString(), tree.Path(deep));
    EXPECT_EQ(FDialog->ListView_Details->textElideMode(), Qt::ElideMiddle);
    const QString shots = QStringLiteral(QUILLET_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(FDialog->grab().save(shots + u"/restore-long-path.png"_s));
}

// The details list shows a point's folders by path, a folder before the folders inside it,
// whatever order the scan recorded them in; the restore still re-creates the point as recorded.
TEST_F(RestoreDialog, TheFoldersAreListedByPathAndRestoredAsRecorded)
{
    TTempTree tree;
    const QStringList recorded{u"Photos/2020/02"_s, u"Photos/2020/01"_s, u"Photos/2020"_s,
                               u"Photos/2020 b"_s,  u"Photos"_s,         u"Other"_s};
    const QString point = Record(tree, recorded, 5);
    FDialog->show();
    Click(point);
    QStringList listed;
    for (const QString& folder : {u"Other"_s, u"Photos"_s, u"Photos/2020"_s, u"Photos/2020 b"_s,
                                  u"Photos/2020/01"_s, u"Photos/2020/02"_s})
        listed.append(folder.section(u'/', -1) + u'|' + tree.Path(folder));
    EXPECT_EQ(ListedFolders(), listed);

    FDialog->Button_Restroe_Restore->click();
    QStringList paths;
    for (const QString& folder : recorded)
        paths.append(tree.Path(folder));
    EXPECT_EQ(PathsOf(WorkerThread->FRecreateList), paths);
    EXPECT_EQ(Existing(tree, recorded), recorded.size());
    EXPECT_TRUE(FileSections().isEmpty());
}

// The screen follows every change of the details list: a click on another point, the end of a
// restore, a reopened dialog.
TEST_F(RestoreDialog, TheScreenShowsTheFoldersOfTheClickedPoint)
{
    TTempTree tree;
    const QStringList firstFolders{u"one"_s, u"two"_s};
    const QStringList secondFolders{u"alpha"_s, u"beta"_s, u"gamma"_s};
    const QString first = Record(tree, firstFolders, 3);
    const QString second = Record(tree, secondFolders, 4);
    FDialog->show();

    Click(first);
    EXPECT_TRUE(ShownOnScreen());
    const QImage firstOnScreen = OnScreen();
    Click(second);
    EXPECT_EQ(ListedFolders(), Folders(tree, secondFolders));
    EXPECT_TRUE(ShownOnScreen());
    EXPECT_NE(OnScreen(), firstOnScreen);

    FDialog->Button_Restroe_Restore->click();
    ASSERT_TRUE(tree.IsFolder("gamma"));
    EXPECT_TRUE(ListedFolders().isEmpty());
    EXPECT_TRUE(ShownOnScreen());

    FDialog->reject();
    FDialog->show();
    Click(first);
    EXPECT_EQ(ListedFolders(), Folders(tree, firstFolders));
    EXPECT_TRUE(ShownOnScreen());
}

// A point that goes hands its selection to no other point: the commands wait for the next click.
TEST_F(RestoreDialog, NoOtherPointIsChosenWhenOneGoes)
{
    struct TCase
    {
        const char* FName;
        int FRow;
        bool FRestore; // a full restore, else Delete
    };
    const TCase cases[] = {{"delete the middle point", 1, false},
                           {"delete the last point", 2, false},
                           {"restore the first point", 0, true}};
    int minute = 40;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        TTempTree tree;
        QStringList points;
        for (const QString& folder : {u"p"_s, u"q"_s, u"r"_s})
            points.append(Record(tree, {folder}, minute++));
        FDialog->show();
        Click(points[c.FRow]);
        if (c.FRestore)
            FDialog->Button_Restroe_Restore->click();
        else
            FDialog->Button_Restroe_Delete->click();
        points.removeAt(c.FRow);
        EXPECT_EQ(ListedPoints(), points);
        EXPECT_EQ(FileSections(), points);
        const QTreeView* list = FDialog->ListView_Restore;
        EXPECT_FALSE(list->selectionModel()->hasSelection());
        EXPECT_FALSE(list->currentIndex().isValid());
        EXPECT_TRUE(CommandsDisabled());
        FDialog->reject();
        ASSERT_TRUE(QFile::remove(RestoreFilePath(*AppFrame)));
    }
}

TEST_F(RestoreDialog, TheEndDependsOnWhetherEveryFolderExists)
{
    struct TCase
    {
        const char* FName;
        bool FFileInTheWay;
        bool FErased;
    };
    const TCase cases[] = {{"all folders already exist", false, true},
                           {"a file stands where a folder goes", true, false}};
    int minute = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        TTempTree tree;
        tree.Dir("here");
        if (c.FFileInTheWay)
            tree.File("blocked");
        else
            tree.Dir("blocked");
        const QString point = Record(tree, {u"here"_s, u"blocked"_s}, minute++);
        FMessages.clear();
        FDialog->show();
        Click(point);
        FDialog->Button_Restroe_RestoreClick();
        EXPECT_EQ(ListedPoints().contains(point), !c.FErased);
        EXPECT_EQ(FileSections().contains(point), !c.FErased);
        ASSERT_EQ(FMessages.size(), 2);
        if (c.FErased) {
            EXPECT_EQ(FMessages[1].FText, D_RestoreFinish);
            EXPECT_TRUE(CommandsDisabled());
        } else {
            EXPECT_TRUE(FMessages[1].FText.startsWith(D_RestoreFailed));
            EXPECT_TRUE(FMessages[1].FText.contains(u"1/2"_s)); // one of two not re-created
            EXPECT_EQ(FMessages[1].FIcon, QMessageBox::Warning);
            EXPECT_TRUE(CommandsEnabled()); // kept, selected, ready for another try
            EXPECT_EQ(ListedFolders().size(), 2);
        }
        FDialog->reject();
    }
}

TEST_F(RestoreDialog, StopKeepsThePointAndTheFoldersSoFar)
{
    TTempTree tree;
    const QStringList folders = ManyFolders(40); // 100 ms each: seconds of work
    const QString point = Record(tree, folders, 20);
    FDialog->show();
    Click(point);
    bool locked = false;
    int atStop = 0;
    OnceUnderWay([&] {
        locked = !FDialog->ListView_Restore->isEnabled() &&
                 !FDialog->ListView_Details->isEnabled() &&
                 !FDialog->Button_Restroe_Delete->isVisible() &&
                 !FDialog->Button_Restroe_Restore->isEnabled() &&
                 !FDialog->Button_Restroe_Cancel->isEnabled() &&
                 FDialog->imgProgressBar_Restore->visible() &&
                 FDialog->children().indexOf(FDialog->Button_Stop) >
                     FDialog->children().indexOf(FDialog->Button_Restroe_Restore);
        atStop = Existing(tree, folders);
        FDialog->Button_Stop->click();
    });
    FDialog->Button_Restroe_RestoreClick();

    EXPECT_TRUE(locked);
    const int kept = Existing(tree, folders);
    EXPECT_GE(kept, std::max(atStop, 1));
    EXPECT_LT(kept, folders.size());
    EXPECT_EQ(ListedPoints(), QStringList{point});
    EXPECT_EQ(FileSections(), QStringList{point});
    EXPECT_EQ(ListedFolders().size(), folders.size());
    EXPECT_TRUE(CommandsEnabled());
    EXPECT_TRUE(FDialog->Button_Restroe_Delete->isVisible());
    EXPECT_TRUE(FDialog->ListView_Restore->isEnabled());
    EXPECT_EQ(FMessages.size(), 1); // the question only

    // Restore again for the same point: it completes this time.
    FDialog->Button_Restroe_Restore->click();
    EXPECT_EQ(Existing(tree, folders), folders.size());
    EXPECT_TRUE(ListedPoints().isEmpty());
    EXPECT_TRUE(FileSections().isEmpty());
    ASSERT_EQ(FMessages.size(), 3);
    EXPECT_EQ(FMessages[2].FText, D_RestoreFinish);
}

TEST_F(RestoreDialog, ClosingDuringARestoreStopsItAndLeavesTheStore)
{
    TTempTree tree;
    const QStringList folders = ManyFolders(40);
    const QString point = Record(tree, folders, 30);
    FDialog->show();
    Click(point);
    OnceUnderWay([&] { FDialog->close(); });
    FDialog->Button_Restroe_RestoreClick();

    EXPECT_FALSE(FDialog->isVisible());
    EXPECT_EQ(FDialog->FRestoreFile, nullptr);
    EXPECT_LT(Existing(tree, folders), folders.size());
    EXPECT_EQ(FileSections(), QStringList{point});
    EXPECT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(WorkerThread->FRecreateDone); // the worker is free for the next restore

    FDialog->show();
    EXPECT_EQ(ListedPoints(), QStringList{point});
    EXPECT_TRUE(CommandsDisabled());
}

// The question runs events: the dialog may close meanwhile, or the main window, which frees the
// worker. The restore then does not start: nothing is re-created and the point stays.
TEST_F(RestoreDialog, ClosingDuringTheQuestionStartsNoRestore)
{
    for (const bool closeMain : {false, true}) {
        SCOPED_TRACE(closeMain ? "main window" : "dialog");
        TTempTree tree;
        const QStringList folders = ManyFolders(5);
        const QString point = Record(tree, folders, closeMain ? 31 : 32);
        const QString file = RestoreFilePath(*AppFrame); // the frame goes with the main window
        FDialog->show();
        Click(point);
        SetMessageBoxHook([&](const TMessageBoxRequest& box) {
            FMessages.append({box.FText, box.FTitle, box.FIcon, box.FDefault});
            if (closeMain) {
                const QPointer<TQuilletThread> worker = WorkerThread;
                FMain->close();
                EXPECT_TRUE(Pump([&] { return worker.isNull(); }, 10000));
            } else {
                FDialog->close();
            }
            return QMessageBox::Ok;
        });
        FDialog->Button_Restroe_RestoreClick();
        EXPECT_EQ(Existing(tree, folders), 0);
        QStringList sections;
        TIniFile(file).ReadSections(sections);
        EXPECT_TRUE(sections.contains(point));
        EXPECT_EQ(FMessages.size(), 1);
        EXPECT_FALSE(FDialog->Restoring());
        FMessages.clear();
    }
}

TEST_F(RestoreDialog, DeleteAsksFirstAndErasesAtOnce)
{
    TTempTree tree;
    const QString first = Record(tree, {u"x"_s}, 40);
    const QString second = Record(tree, {u"y"_s, u"z"_s}, 41);
    FDialog->show();
    Click(second);

    FAnswer = QMessageBox::Cancel;
    FDialog->Button_Restroe_Delete->click();
    EXPECT_EQ(FileSections(), (QStringList{first, second}));
    EXPECT_EQ(ListedPoints(), (QStringList{first, second}));
    EXPECT_EQ(ListedFolders().size(), 2);
    EXPECT_TRUE(CommandsEnabled());
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_EQ(FMessages[0].FText, D_DeleteRestoreSure);
    EXPECT_EQ(FMessages[0].FIcon, QMessageBox::Question);
    EXPECT_EQ(FMessages[0].FDefault, QMessageBox::Cancel);

    // A click on no row disables the commands and leaves the folders listed.
    QWidget* viewport = FDialog->ListView_Restore->viewport();
    const QPointF below(10, viewport->height() - 5);
    QMouseEvent press(QEvent::MouseButtonPress, below, viewport->mapToGlobal(below), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, below, viewport->mapToGlobal(below),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &release);
    ASSERT_TRUE(Pump([&] { return CommandsDisabled(); }));
    EXPECT_TRUE(CommandsDisabled());
    EXPECT_EQ(ListedFolders().size(), 2);

    Click(second);
    FAnswer = QMessageBox::Ok;
    FDialog->Button_Restroe_Delete->click();
    EXPECT_EQ(FileSections(), QStringList{first});
    EXPECT_EQ(ListedPoints(), QStringList{first});
    EXPECT_TRUE(ListedFolders().isEmpty());
    EXPECT_TRUE(CommandsDisabled());
    EXPECT_FALSE(tree.Exists("y")); // deleting a point re-creates nothing

    FDialog->reject();
    FDialog->show();
    EXPECT_EQ(ListedPoints(), QStringList{first});
}

// However the current point is reached, the details list shows its folders and the commands
// are ready for it.
TEST_F(RestoreDialog, TheFoldersShownFollowTheCurrentPointHoweverItMoves)
{
    using TMove = std::function<void(QTreeView*)>;
    const auto key = [](Qt::Key k) -> TMove {
        return [k](QTreeView* list) {
            QTest::keyClick(list, k);
        };
    };
    struct TCase
    {
        const char* FName;
        int FFrom;
        TMove FMove;
        int FTo;
    };
    const TCase cases[] = {
        {"a click", 0, [this](QTreeView*) { MouseClick(2); }, 2},
        {"Down", 0, key(Qt::Key_Down), 1},
        {"Up", 2, key(Qt::Key_Up), 1},
        {"End", 0, key(Qt::Key_End), 3},
        {"Home", 3, key(Qt::Key_Home), 0},
        {"Page Down", 0, key(Qt::Key_PageDown), 3},
        {"Page Up", 3, key(Qt::Key_PageUp), 0},
        {"a typed letter", 0, key(Qt::Key_C), 2},
    };
    TTempTree tree;
    const QList<std::pair<QString, QStringList>> points{{u"Apple"_s, {u"a1"_s, u"a2"_s}},
                                                        {u"Berry"_s, {u"b1"_s}},
                                                        {u"Cherry"_s, {u"c1"_s, u"c2"_s, u"c3"_s}},
                                                        {u"Damson"_s, {u"d1"_s}}};
    WritePoints(tree, points);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        FDialog->show();
        MouseClick(c.FFrom);
        ASSERT_EQ(ListedFolders(), Folders(tree, points[c.FFrom].second));
        c.FMove(FDialog->ListView_Restore);
        EXPECT_EQ(ListedFolders(), Folders(tree, points[c.FTo].second));
        EXPECT_EQ(FDialog->ShownPoint(), points[c.FTo].first);
        EXPECT_EQ(FDialog->ListView_Restore->selectionModel()->selectedRows().value(0).row(),
                  c.FTo);
        EXPECT_TRUE(CommandsEnabled());
        FDialog->reject();
    }
}

// Click one point, move to the next with a key: the command acts on the point moved to, the
// one shown, and leaves the clicked one whole.
TEST_F(RestoreDialog, TheCommandsActOnThePointMovedTo)
{
    struct TCase
    {
        const char* FName;
        bool FRestore; // the Restore button, else the Delete key
    };
    const TCase cases[] = {{"Restore", true}, {"the Delete key", false}};
    int minute = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        TTempTree tree;
        const QString a = Record(tree, {u"a1"_s, u"a2"_s}, minute++);
        const QString b = Record(tree, {u"b1"_s, u"b2"_s}, minute++);
        FMessages.clear();
        FDialog->show();
        MouseClick(0);
        QTest::keyClick(FDialog->ListView_Restore, Qt::Key_Down);
        if (c.FRestore)
            FDialog->Button_Restroe_Restore->click();
        else
            QTest::keyClick(FDialog->ListView_Restore, Qt::Key_Delete);
        EXPECT_EQ(Existing(tree, {u"b1"_s, u"b2"_s}), c.FRestore ? 2 : 0);
        EXPECT_EQ(Existing(tree, {u"a1"_s, u"a2"_s}), 0);
        EXPECT_EQ(FileSections(), QStringList{a});
        EXPECT_EQ(ListedPoints(), QStringList{a});
        ASSERT_FALSE(FMessages.isEmpty());
        EXPECT_EQ(FMessages[0].FText, c.FRestore ? D_RestoreSure : D_DeleteRestoreSure);
        if (c.FRestore) {
            EXPECT_EQ(FMessages.last().FText, D_RestoreFinish);
        }
        EXPECT_TRUE(CommandsDisabled());
        FDialog->reject();
        ASSERT_TRUE(QFile::remove(RestoreFilePath(*AppFrame)));
    }
}

// The keyboard alone: Tab along the dialog's order into the restore point list, a key to the
// point, Tab to Restore, Space. No mouse event reaches the program.
TEST_F(RestoreDialog, TheKeyboardAloneRestoresAPoint)
{
    TTempTree tree;
    const QString a = Record(tree, {u"a1"_s}, 1);
    Record(tree, {u"b1"_s, u"b2"_s}, 2);
    int mouseEvents = 0;
    auto* counter = new TEventCounter(
        [&](QEvent* event) {
            const QEvent::Type type = event->type();
            if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
                ++mouseEvents;
        },
        FDialog);
    qApp->installEventFilter(counter);
    ShowActive();
    QWidget* const order[] = {FDialog->ListView_Details, FDialog->ListView_Restore,
                              FDialog->Button_Restroe_Restore};
    FDialog->ListView_Details->setFocus();
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == order[0]; }));
    QTest::keyClick(order[0], Qt::Key_Tab);
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == order[1]; }));
    // The focus alone makes the first point current; it is the one shown.
    EXPECT_EQ(FDialog->ShownPoint(), a);
    EXPECT_EQ(ListedFolders(), Folders(tree, {u"a1"_s}));
    EXPECT_TRUE(CommandsEnabled());
    QTest::keyClick(order[1], Qt::Key_Down);
    EXPECT_EQ(ListedFolders(), Folders(tree, {u"b1"_s, u"b2"_s}));
    QTest::keyClick(order[1], Qt::Key_Tab);
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == order[2]; }));
    QTest::keyClick(order[2], Qt::Key_Space);
    qApp->removeEventFilter(counter);

    EXPECT_EQ(Existing(tree, {u"b1"_s, u"b2"_s}), 2);
    EXPECT_FALSE(tree.Exists("a1"));
    EXPECT_EQ(FileSections(), QStringList{a});
    ASSERT_EQ(FMessages.size(), 2);
    EXPECT_EQ(FMessages[1].FText, D_RestoreFinish);
    EXPECT_EQ(mouseEvents, 0);
}

// A point the file still holds stays listed, and the user is told which file and why: after a
// Delete, and after a full restore, whose folders are back all the same but which is not
// reported as finished. A read-only filesystem refuses the rewrite even to root.
TEST_F(RestoreDialog, APointThatCannotBeErasedStaysListedAndSaysWhy)
{
    TMountGuard mount(FHome.DataFolder().toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    TTempTree tree;
    const QString first = Record(tree, {u"x"_s}, 50);
    const QString second = Record(tree, {u"y"_s}, 51);
    ASSERT_EQ(::mount("tmpfs", FHome.DataFolder().toLocal8Bit().constData(), "tmpfs",
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    const QString file = RestoreFilePath(*AppFrame);
    const QByteArray before = FileBytes(file);
    FDialog->show();
    const auto saysWhy = [&](const TShownMessage& shown) {
        const qsizetype at = shown.FText.indexOf(file + u": "_s);
        return shown.FText.startsWith(D_RestoreEraseFailed) && at > 0 &&
               shown.FText.size() > at + file.size() + 2 && shown.FIcon == QMessageBox::Warning;
    };

    Click(first);
    FDialog->Button_Restroe_Delete->click();
    EXPECT_EQ(ListedPoints(), (QStringList{first, second}));
    ASSERT_EQ(FMessages.size(), 2);
    EXPECT_TRUE(saysWhy(FMessages[1])) << FMessages[1].FText.toStdString();

    FMessages.clear();
    Click(second);
    FDialog->Button_Restroe_Restore->click();
    EXPECT_TRUE(tree.IsFolder("y"));
    EXPECT_EQ(ListedPoints(), (QStringList{first, second}));
    ASSERT_EQ(FMessages.size(), 2);
    EXPECT_TRUE(saysWhy(FMessages[1])) << FMessages[1].FText.toStdString();
    EXPECT_TRUE(CommandsEnabled()); // still shown, for another try
    EXPECT_EQ(FileBytes(file), before);
}

} // namespace

// The dialog restores through the same step as quillet-cli: a folder gets its recorded mode
// and times back, and one whose record is damaged comes back plain, named in a warning before
// the completion note.
TEST_F(RestoreDialog, RecordedAttributesComeBackAndALostRecordIsNamed)
{
    TTempTree tree;
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 9, 7));
    platform::TFolderAttributes a;
    a.FMode = 0710;
    a.FOwner = ::geteuid();
    a.FGroup = ::getegid();
    a.FAccessSec = 981173106;
    a.FAccessNsec = 5;
    a.FModifySec = 981173107;
    a.FModifyNsec = 6;
    QList<TRestoreRow> rows{{u"kept"_s, 0, tree.Path(u"kept"_s)},
                            {u"lost"_s, 1, tree.Path(u"lost"_s)}};
    rows[0].FAttributes = a;
    rows[1].FAttributes = a;
    ASSERT_TRUE(RecordRestorePoint(*AppFrame, rows, when));
    const QString facts = QFileInfo(RestoreFilePath(*AppFrame)).path() + u"/Restore.facts"_s;
    QFile file(facts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype at = bytes.indexOf("/lost 710 ");
    ASSERT_GT(at, 0);
    bytes[at + 7] = '5'; // reads as a mode, but its line's sum no longer matches
    ASSERT_TRUE(WriteFileAtomically(facts, bytes));

    FDialog->show();
    ASSERT_TRUE(Pump([&] { return FDialog->isVisible(); }));
    Click(RestorePointName(when));
    FDialog->Button_Restroe_Restore->click();

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tree.Path(u"kept"_s)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0710u);
    EXPECT_EQ(st.st_mtim.tv_sec, 981173107);
    EXPECT_EQ(st.st_mtim.tv_nsec, 6);
    EXPECT_TRUE(tree.IsFolder("lost"));
    ASSERT_EQ(FMessages.size(), 3);
    EXPECT_EQ(FMessages[1].FIcon, QMessageBox::Warning);
    EXPECT_TRUE(FMessages[1].FText.startsWith(D_RestoreNotExact));
    EXPECT_TRUE(FMessages[1].FText.contains(tree.Path(u"lost"_s) + u": "_s + D_WithoutAttributes));
    EXPECT_FALSE(FMessages[1].FText.contains(tree.Path(u"kept"_s)));
    EXPECT_EQ(FMessages[2].FText, D_RestoreFinish); // every folder is there: the point goes
    EXPECT_TRUE(FileSections().isEmpty());
}
