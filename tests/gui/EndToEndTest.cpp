// SPDX-License-Identifier: MIT
// A user's day with the built program on a real X display with a window manager, driven by the
// mouse and the keyboard as a user drives it: the wizard opens by itself, a folder is scanned,
// rows are ticked, Enter on the question cancels, OK deletes, a second delete takes a tree of
// nested empty folders, the restore dialog shows each point's folders and brings the tree back
// as it was, a folder is excluded, the next scan leaves it out, and the keyboard alone restores
// what that delete took. A screenshot of every step is saved under the build folder
// (screenshots/end-to-end).
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "tests/gui/XSession.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempTree.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Where a user clicks in each dialog, in its own coordinates, read from the real dialogs
// (their controls sit at fixed places in a fixed font).
struct TClickPoints
{
    QPoint FScanFolder, FScanPath, FScan;
    QPoint FRestorePoint[2], FRestore;
    // The restore dialog's size, and in it the details list's rows area, the height of a row,
    // how many rows it shows whole, and the colour of the folder image's middle.
    QSize FRestoreSize;
    QRect FDetails;
    int FDetailsRowHeight = 0;
    int FDetailsRowsShown = 0;
    QRgb FFolderColour = 0;
};

QPoint CentreIn(QWidget* control, QWidget* window)
{
    return control->mapTo(window, control->rect().center());
}

TClickPoints ReadClickPoints()
{
    TClickPoints points;
    {
        TQuillet_FormScanWizard wizard;
        points.FScanFolder = wizard.RadioButton_ScanFolder->mapTo(&wizard, QPoint(8, 8));
        points.FScanPath = CentreIn(wizard.Edit_ScanPath, &wizard);
        points.FScan = CentreIn(wizard.Button_Scan, &wizard);
    }
    TQuillet_FormRestore restore;
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    restore.show(); // lays out the list's header, and loads the (empty) store
    PumpFor(50);
    QTreeView* list = restore.ListView_Restore;
    for (int i = 0; i < 2; ++i) {
        restore.FRestoreModel->appendRow(
            new QStandardItem(QIcon(icon), u"20 Dec 2026 23:07:2%1"_s.arg(i)));
        list->doItemsLayout();
        const QRect row = list->visualRect(restore.FRestoreModel->index(i, 0));
        points.FRestorePoint[i] = list->viewport()->mapTo(&restore, QPoint(60, row.center().y()));
    }
    points.FRestore = CentreIn(restore.Button_Restroe_Restore, &restore);
    points.FRestoreSize = restore.size();

    QTreeView* details = restore.ListView_Details;
    restore.FDetailsModel->SetFolders({{u"/a"_s, std::nullopt}});
    details->doItemsLayout();
    const QModelIndex first = restore.FDetailsModel->index(0, 0);
    points.FDetails =
        QRect(details->viewport()->mapTo(&restore, QPoint(0, 0)), details->viewport()->size());
    points.FDetailsRowHeight = details->visualRect(first).height();
    points.FDetailsRowsShown = details->viewport()->height() / points.FDetailsRowHeight;
    points.FFolderColour = restore.FDetailsModel->data(first, Qt::DecorationRole)
                               .value<QIcon>()
                               .pixmap(16, 16)
                               .toImage()
                               .pixel(8, 9);
    return points;
}

QString FileText(const QString& path)
{
    return QString::fromUtf8(FileBytes(path));
}

// Everything below `root` (folders and files, hidden ones too), relative to it.
QStringList EverythingBelow(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    return found;
}

// The paths sorted, a line each: compared as text, a difference shows line by line.
std::string Lines(QStringList paths)
{
    paths.sort();
    return paths.join(u'\n').toStdString();
}

class EndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = FX.StartForTest(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(FRuntime.isValid() && FScratch.isValid());
        ASSERT_TRUE(QFile::setPermissions(FRuntime.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        FShots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/end-to-end"_s;
        QDir(FShots).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FShots));
        FPoints = ReadClickPoints();
    }

    QString RestoreFile() const { return FHome.DataFolder() + u"/Restore.ini"_s; }
    QString ExclusionFile() const { return FHome.DataFolder() + u"/Exclusion.ini"_s; }

    void Start()
    {
        QProcessEnvironment env = FX.Env();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, FRuntime.path());
        env.insert(u"XDG_CONFIG_HOME"_s, FHome.Path());
        FProgram = std::make_unique<TChild>(QString::fromUtf8(QUILLET_BIN), QStringList(), env);
    }

    // The next screenshot's file, NN-name.png.
    QString ShotFile(const char* name)
    {
        return FShots + u'/' +
               u"%1-%2.png"_s.arg(++FShotCount, 2, 10, QLatin1Char('0'))
                   .arg(QString::fromLatin1(name));
    }

    // The screen, also saved in `file`; null when it cannot be taken. It is taken into a
    // private file first: copies of this test running at once share the screenshots' folder.
    QImage Grab(const QString& file) const
    {
        const QString own = FScratch.filePath(u"screen.png"_s);
        QFile::remove(own);
        FX.Tool(QString::fromUtf8(QUILLET_SCREEN_GRAB), {own});
        const QImage screen(own);
        QDir().mkpath(FShots);
        QFile::remove(file);
        QFile::copy(own, file);
        return screen;
    }

    // Saves the screen as NN-name.png.
    void Shot(const char* name)
    {
        const QString file = ShotFile(name);
        EXPECT_FALSE(Grab(file).isNull()) << file.toStdString();
    }

    // The restore dialog's details rows as `screen` shows them.
    QImage DetailsIn(const QImage& screen, quint64 restore) const
    {
        // The list grows with the dialog, should the window manager have given it another size.
        const QRect dialog = FX.Geometry(restore);
        const QSize grown = dialog.size() - FPoints.FRestoreSize;
        return screen.copy(FPoints.FDetails.translated(dialog.topLeft())
                               .adjusted(0, 0, grown.width(), grown.height()));
    }

    // How many folder rows `details` shows: the runs of rows of pixels through the folder
    // images that hold the image's colour.
    int FolderRows(const QImage& details) const
    {
        // The image's tab and body are apart by its outline; rows by more than a quarter row.
        const int gap = std::max(2, FPoints.FDetailsRowHeight / 4);
        int rows = 0;
        int last = -gap - 1;
        for (int y = 0; y < details.height(); ++y) {
            bool folder = false;
            for (int x = 0; x < std::min(details.width(), 40) && !folder; ++x)
                folder = (details.pixel(x, y) & 0xffffff) == (FPoints.FFolderColour & 0xffffff);
            if (!folder)
                continue;
            rows += y - last > gap ? 1 : 0;
            last = y;
        }
        return rows;
    }

    // Clicks restore point `row` in the restore dialog and saves the screen once the details
    // list shows `rows` folders, or after a few seconds; the details list.
    QImage ChooseRestorePoint(quint64 restore, int row, qsizetype rows, const char* shot)
    {
        Click(restore, FPoints.FRestorePoint[row]);
        const QString file = ShotFile(shot);
        QImage details;
        WaitFor(
            [&] {
                details = DetailsIn(Grab(file), restore);
                return FolderRows(details) == rows;
            },
            3000);
        return details;
    }

    // Restores the chosen point from the restore dialog, up to the closed completion note.
    void Restore(quint64 restore, const char* shot)
    {
        Click(restore, FPoints.FRestore);
        AnswerRestore(restore, shot);
    }

    // Answers OK to the restore's question once Restore was pressed, and closes the completion
    // note.
    void AnswerRestore(quint64 restore, const char* shot)
    {
        const quint64 question = AwaitDialog(restore, u"Restore"_s);
        ASSERT_NE(question, 0u) << "no question: was a restore point chosen?";
        AnswerOk();
        ASSERT_TRUE(AwaitGone(question));
        const quint64 note = AwaitDialog(restore, u"Restore"_s);
        ASSERT_NE(note, 0u);
        Shot(shot);
        ASSERT_TRUE(CloseWith(note, u"Return"_s, restore));
    }

    // Waits for the program's dialog titled `title` over `owner` to be shown and to have the
    // focus; 0 when it does not come.
    quint64 AwaitDialog(quint64 owner, const QString& title)
    {
        quint64 dialog = 0;
        WaitFor([&] {
            dialog = FX.DialogOf(FProgram->Pid(), owner, u'^' + title + u'$');
            return dialog != 0 && FX.ActiveWindow() == dialog;
        });
        return dialog;
    }

    bool AwaitGone(quint64 window)
    {
        return WaitFor([&] { return !FX.Mapped(window); });
    }

    bool AwaitActive(quint64 window)
    {
        return WaitFor([&] { return FX.ActiveWindow() == window; });
    }

    // Presses `key` in `window` and waits until it is gone and `next` has the focus.
    bool CloseWith(quint64 window, const QString& key, quint64 next)
    {
        FX.Keys({key});
        return AwaitGone(window) && AwaitActive(next);
    }

    void Click(quint64 window, QPoint at) const { FX.Click(window, at.x(), at.y()); }

    // Opens a menu of the main window by its key and walks it: the first entry is the active
    // one once it opens; the menu wraps, so Up from there reaches the last.
    void Menu(const QString& key, const QStringList& walk)
    {
        FX.Keys({key});
        QThread::msleep(300); // let the menu open before it is walked
        FX.Keys(walk + QStringList{u"Return"_s});
    }

    // Answers OK to a question whose default button is Cancel: from Cancel to OK, then press.
    void AnswerOk() { FX.Keys({u"shift+Tab"_s, u"space"_s}); }

    // Scans `root` from the wizard that is open over `main`, and waits for it to close.
    void ScanFolder(quint64 main, quint64 wizard, const QString& root, const char* shot)
    {
        Click(wizard, FPoints.FScanFolder);
        Click(wizard, FPoints.FScanPath);
        FX.Keys({u"ctrl+a"_s});
        FX.Type(root);
        Shot(shot);
        Click(wizard, FPoints.FScan);
        ASSERT_TRUE(AwaitGone(wizard)) << FProgram->Output().toStdString();
        ASSERT_TRUE(AwaitActive(main));
    }

    // Gives the result list the focus with a click in its empty part, below the rows.
    void FocusResultList(quint64 main)
    {
        const QSize size = FX.Size(main);
        FX.Click(main, size.width() / 2, size.height() * 2 / 3);
    }

    // Ticks the rows whose names begin with each of `initials`, each found by typing its letter
    // in the list, as a user finds a row by its name in a list of any order.
    void TickRows(quint64 main, const QStringList& initials)
    {
        FocusResultList(main);
        FX.Keys({u"Home"_s});
        for (qsizetype i = 0; i < initials.size(); ++i) {
            if (i > 0)
                QThread::msleep(1000); // a letter soon after another would extend its search
            FX.Keys({initials[i], u"space"_s});
        }
    }

    // Deletes the ticked rows from the File menu, answering OK; the note that follows.
    quint64 DeleteTicked(quint64 main)
    {
        Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s, u"Down"_s}); // Scan, two lists, Delete
        if (AwaitDialog(main, u"Confirmation"_s) == 0)
            return 0;
        AnswerOk();
        return AwaitDialog(main, u"Corvana Quillet"_s);
    }

    TXSession FX;
    QTemporaryDir FRuntime;
    QTemporaryDir FScratch;
    TConfigHome FHome;
    QString FShots;
    int FShotCount = 0;
    TClickPoints FPoints;
    std::unique_ptr<TChild> FProgram;
};

TEST_F(EndToEnd, ScanDeleteRestoreExcludeAndScanAgain)
{
    TTempTree tree;
    tree.Dir("Alder");
    tree.Dir("Birch/Inner");
    tree.Dir("Cedar");
    tree.Dir("Elm");
    QStringList photos{u"2020"_s};
    for (int month = 1; month <= 12; ++month)
        photos << u"2020/%1"_s.arg(month, 2, 10, QLatin1Char('0'));
    for (const QString& folder : photos)
        tree.Dir((u"Photos/"_s + folder).toStdString());
    tree.File("Keep/notes.txt", "kept");
    const auto paths = [&tree](const QString& root, const QStringList& below) {
        QStringList all{tree.Path(root)};
        for (const QString& folder : below)
            all << tree.Path(root + u'/' + folder);
        return all;
    };
    // The first delete takes two lone folders, the second two trees with every folder below.
    const QStringList first = paths(u"Alder"_s, {}) + paths(u"Cedar"_s, {});
    const QStringList second = paths(u"Birch"_s, {u"Inner"_s}) + paths(u"Photos"_s, photos);
    const QString kept = tree.Path(u"Elm"_s);

    Start();
    quint64 main = 0;
    ASSERT_TRUE(WaitFor([&] {
        main = FX.MainWindow(FProgram->Pid());
        return main != 0;
    })) << FProgram->Output().toStdString();
    const quint64 firstWizard = AwaitDialog(main, u"Corvana Quillet"_s);
    ASSERT_NE(firstWizard, 0u) << "the wizard did not open by itself";
    Shot("wizard-opens-by-itself");
    ASSERT_NO_FATAL_FAILURE(ScanFolder(main, firstWizard, tree.Root(), "folder-to-scan"));
    Shot("results");

    // Tick Alder and Cedar with the keyboard and delete them from the File menu.
    TickRows(main, {u"a"_s, u"c"_s});
    Shot("two-rows-ticked");
    Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s, u"Down"_s}); // Scan, two lists, Delete
    const quint64 question = AwaitDialog(main, u"Confirmation"_s);
    ASSERT_NE(question, 0u);
    Shot("delete-question");
    // Enter takes the default answer, Cancel: nothing is recorded or deleted.
    ASSERT_TRUE(CloseWith(question, u"Return"_s, main));
    EXPECT_TRUE(RestorePointPaths(RestoreFile()).isEmpty());
    for (const QString& path : first + second)
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    quint64 note = DeleteTicked(main);
    ASSERT_NE(note, 0u) << FProgram->Output().toStdString();
    // Restore points are named by the second they were made in: the next must be made later.
    const qint64 firstDeleted = QDateTime::currentSecsSinceEpoch();
    Shot("deleted");
    QList<QStringList> points = RestorePointPaths(RestoreFile());
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(Lines(points[0]), Lines(first));
    for (const QString& path : first)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : second + QStringList{kept})
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    EXPECT_EQ(FileText(tree.Path(u"Keep/notes.txt"_s)), u"kept"_s);
    ASSERT_TRUE(CloseWith(note, u"Return"_s, main));

    // A second point: Birch and Photos, with the empty folders the scan found below them.
    TickRows(main, {u"b"_s, u"p"_s});
    Shot("two-trees-ticked");
    WaitFor([&] { return QDateTime::currentSecsSinceEpoch() > firstDeleted; }, 2000);
    note = DeleteTicked(main);
    ASSERT_NE(note, 0u) << FProgram->Output().toStdString();
    Shot("trees-deleted");
    points = RestorePointPaths(RestoreFile());
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(Lines(points[0]), Lines(first));
    EXPECT_EQ(Lines(points[1]), Lines(second));
    for (const QString& path : second)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(kept).isDir());
    ASSERT_TRUE(CloseWith(note, u"Return"_s, main));

    // The restore dialog (Edit, Up to the last entry: Restore) lists both points, the older
    // first; the details list follows each click.
    Menu(u"alt+e"_s, {u"Up"_s});
    const quint64 restore = AwaitDialog(main, u"Restore"_s);
    ASSERT_NE(restore, 0u);
    ASSERT_GE(FPoints.FDetailsRowsShown, second.size()) << "the details list is too short";
    const QImage firstDetails =
        ChooseRestorePoint(restore, 0, first.size(), "first-restore-point-chosen");
    EXPECT_EQ(FolderRows(firstDetails), first.size());
    const QImage secondDetails =
        ChooseRestorePoint(restore, 1, second.size(), "second-restore-point-chosen");
    EXPECT_EQ(FolderRows(secondDetails), second.size());
    EXPECT_NE(secondDetails, firstDetails);

    // Restoring the second brings both trees back as they were, and leaves the first point.
    ASSERT_NO_FATAL_FAILURE(Restore(restore, "trees-restored"));
    EXPECT_EQ(Lines(EverythingBelow(tree.Path(u"Photos"_s))), Lines(photos));
    EXPECT_EQ(Lines(EverythingBelow(tree.Path(u"Birch"_s))), "Inner");
    for (const QString& path : first)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    points = RestorePointPaths(RestoreFile());
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(Lines(points[0]), Lines(first));

    // After a restore the list still follows a click: the first point, now the only one.
    const QImage againDetails =
        ChooseRestorePoint(restore, 0, first.size(), "first-restore-point-again");
    EXPECT_EQ(FolderRows(againDetails), first.size());
    ASSERT_NO_FATAL_FAILURE(Restore(restore, "restored"));
    for (const QString& path : first + second)
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    EXPECT_TRUE(RestorePointPaths(RestoreFile()).isEmpty());
    ASSERT_TRUE(CloseWith(restore, u"Escape"_s, main));

    // The list still holds the folder that stayed: tick it and exclude it (Edit, Up twice).
    TickRows(main, {u"e"_s});
    Menu(u"alt+e"_s, {u"Up"_s, u"Up"_s});
    ASSERT_TRUE(WaitFor([&] { return FileText(ExclusionFile()).trimmed() == kept; }))
        << FileText(ExclusionFile()).toStdString();
    Shot("excluded");
    // The exclusion dialog shows it; closing the dialog keeps it.
    Menu(u"alt+f"_s, {u"Down"_s}); // Scan, Excluded Folder List
    const quint64 exclusions = AwaitDialog(main, u"Excluded Folders"_s);
    ASSERT_NE(exclusions, 0u);
    Shot("exclusion-list");
    ASSERT_TRUE(CloseWith(exclusions, u"Escape"_s, main));
    EXPECT_EQ(FileText(ExclusionFile()).trimmed(), kept);

    // Scan again: the excluded folder is not listed, so deleting everything spares it, and
    // the restored trees go whole into the new point.
    Menu(u"alt+f"_s, {});
    const quint64 wizard = AwaitDialog(main, u"Corvana Quillet"_s);
    ASSERT_NE(wizard, 0u);
    ASSERT_NO_FATAL_FAILURE(ScanFolder(main, wizard, tree.Root(), "scan-again"));
    Shot("results-without-the-excluded-folder");
    Menu(u"alt+e"_s, {}); // Select All
    note = DeleteTicked(main);
    ASSERT_NE(note, 0u);
    Shot("deleted-all-but-the-excluded");
    points = RestorePointPaths(RestoreFile());
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(Lines(points[0]), Lines(first + second));
    EXPECT_TRUE(QFileInfo(kept).isDir());
    for (const QString& path : first + second)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    ASSERT_TRUE(CloseWith(note, u"Return"_s, main));
    Shot("unlocked-with-an-empty-list");

    // The keyboard alone restores it: Edit, Up to Restore; Tab from the folder list to the
    // restore points, where the point the focus lands on shows its folders and can be
    // restored; End to the last point, Tab to Restore, Space.
    Menu(u"alt+e"_s, {u"Up"_s});
    const quint64 keyed = AwaitDialog(main, u"Restore"_s);
    ASSERT_NE(keyed, 0u);
    FX.Keys({u"Tab"_s, u"End"_s});
    const QString chosenShot = ShotFile("restore-point-chosen-by-keyboard");
    EXPECT_TRUE(WaitFor(
        [&] {
            // The list is full: the point has more folders than it shows at once.
            return FolderRows(DetailsIn(Grab(chosenShot), keyed)) >=
                   std::min<qsizetype>(first.size() + second.size(), FPoints.FDetailsRowsShown);
        },
        3000));
    FX.Keys({u"Tab"_s, u"space"_s});
    ASSERT_NO_FATAL_FAILURE(AnswerRestore(keyed, "restored-by-keyboard"));
    for (const QString& path : first + second)
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    EXPECT_TRUE(RestorePointPaths(RestoreFile()).isEmpty());
    ASSERT_TRUE(CloseWith(keyed, u"Escape"_s, main));

    // File, Up to the last entry: Exit.
    Menu(u"alt+f"_s, {u"Up"_s});
    ASSERT_TRUE(FProgram->Ends());
    EXPECT_TRUE(FProgram->EndedNormallyWith(0)) << FProgram->Output().toStdString();
}

} // namespace
