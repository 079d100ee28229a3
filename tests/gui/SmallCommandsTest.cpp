// SPDX-License-Identifier: MIT
// The main window's small commands on the real window: the tick commands, Open, Help, the
// pop-up's enabling, and About and Homepage with the About library present, absent or lacking
// one entry.
#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"
#include "platform/gui/Browser.h"
#include "platform/gui/LibraryLoader.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/WorkerHarness.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Receives the addresses the shell would have opened, so no real program ever starts.
class TUrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Qt keeps URL handlers in one process-wide table by scheme, so the schemes are stored here
    // for the destructor to remove exactly what was registered.
    explicit TUrlCatcher(const QStringList& schemes) : FSchemes(schemes)
    {
        // The handler is found by its name at run time, so Catch has to stay invokable, keep this
        // spelling and take one QUrl.
        for (const QString& scheme : FSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "Catch");
    }
    // Unregistering before the object is gone keeps later opens from calling a dead receiver. It
    // also makes scope meaningful: once a catcher's block ends, its schemes have no handler again.
    ~TUrlCatcher() override
    {
        for (const QString& scheme : FSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_INVOKABLE void Catch(const QUrl& url) { FUrls.append(url); }

    QList<QUrl> FUrls;

private:
    QStringList FSchemes;
};

class SmallCommands : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
    }
    void TearDown() override
    {
        // The folder is a setting that outlives one test. Clearing it restores the default, so a
        // folder chosen by a library case does not leak into the next test.
        AboutLibraryFolder().clear();
        TProgramFixture::TearDown();
    }

    bool Enabled(const char* name) const
    {
        return FMain->Command(QLatin1String(name))->isEnabled();
    }
    void Trigger(const char* name) { FMain->Command(QLatin1String(name))->trigger(); }
    void AddRows(int count)
    {
        QStringList paths;
        QStringList dates;
        for (int i = 0; i < count; ++i) {
            paths.append(u"/data/f%1/"_s.arg(i));
            dates.append(u"01/01/2020"_s);
        }
        ASSERT_TRUE(FMain->AddScanResults(FoundFolders(paths, dates)));
    }
    void SetTicks(const std::vector<bool>& ticks)
    {
        for (std::size_t i = 0; i < ticks.size(); ++i)
            FMain->FListModel->SetChecked(static_cast<int>(i), ticks[i]);
    }
    std::vector<bool> Ticks() const
    {
        std::vector<bool> out;
        for (const auto& row : FMain->FListModel->Rows())
            out.push_back(row.FChecked);
        return out;
    }
    void Select(int row)
    {
        FMain->ListView_Main->selectionModel()->select(FMain->FListModel->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }
    void OpenPopup()
    {
        FMain->PopupMenu_Tree->popup(FMain->mapToGlobal(QPoint(20, 20)));
        FMain->PopupMenu_Tree->hide();
    }
};

TEST_F(SmallCommands, TickCommandsOnAnEmptyListStillRefreshTheCommandsAndTheCheckAllBox)
{
    // Each pass starts from the state the previous command left: the box clear again, so ticking
    // it is a real change.
    for (const char* command : {"dxBarButton_Edit_SelectAll", "dxBarButton_Edit_DeselectAll",
                                "dxBarButton_Edit_InvertSelection"}) {
        SCOPED_TRACE(command);
        // Ticking the box on an empty list enables the ticked-row commands; the final refresh
        // must put both right again.
        FMain->CheckBox_CheckAll->setChecked(true);
        // Proves the commands really were enabled first; otherwise the checks for disabled below
        // could pass without the command doing anything.
        ASSERT_TRUE(Enabled("dxBarButton_File_DeleteSelectedFolder"));
        Trigger(command);
        EXPECT_EQ(FMain->FListModel->rowCount(), 0);
        EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
        for (const char* name :
             {"dxBarButton_Tool_Delete", "dxBarButton_File_DeleteSelectedFolder",
              "dxBarButton_Edit_ExclusionCheckedFolder", "dxBarButton_ExclusionCheckedFolder"})
            EXPECT_FALSE(Enabled(name)) << name;
    }
}

TEST_F(SmallCommands, TickCommandsChangeEveryRowFromEveryEntry)
{
    struct TCase
    {
        const char* FEntry;
        std::vector<bool> FBefore;
        std::vector<bool> FAfter;
    };
    // Each of the three commands is reached through three entries, and all must act alike. The
    // starting ticks are mostly mixed, so inverting {true, true, false} has to give {false, false,
    // true}, which neither ticking nor clearing all rows would produce.
    const TCase cases[] = {
        {"dxBarButton_Edit_InvertSelection", {false, true, false}, {true, false, true}},
        {"PopupMenu_Tree_InvertSelection", {true, true, false}, {false, false, true}},
        {"dxBarButton_InvertSelection", {true, true, true}, {false, false, false}},
        {"dxBarButton_Edit_SelectAll", {false, true, false}, {true, true, true}},
        {"PopupMenu_Tree_SelectAll", {false, false, false}, {true, true, true}},
        {"dxBarButton_SelectAll", {true, false, true}, {true, true, true}},
        {"dxBarButton_Edit_DeselectAll", {true, false, true}, {false, false, false}},
        {"PopupMenu_Tree_DeselectAll", {true, true, true}, {false, false, false}},
        {"dxBarButton_DeselectAll", {false, true, false}, {false, false, false}},
    };
    AddRows(3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FEntry);
        SetTicks(c.FBefore);
        Trigger(c.FEntry);
        EXPECT_EQ(Ticks(), c.FAfter);
        // The expected states come from the resulting ticks: {true, false, true} gives any = true
        // and all = false, so the ticked-row commands are enabled while the box stays clear. All
        // rows ticked makes both true, none ticked makes both false.
        bool any = false;
        bool all = true;
        for (bool t : c.FAfter) {
            any = any || t;
            all = all && t;
        }
        EXPECT_EQ(Enabled("dxBarButton_Tool_Delete"), any);
        EXPECT_EQ(Enabled("dxBarButton_File_DeleteSelectedFolder"), any);
        EXPECT_EQ(Enabled("dxBarButton_Edit_ExclusionCheckedFolder"), any);
        EXPECT_EQ(Enabled("dxBarButton_ExclusionCheckedFolder"), any);
        EXPECT_EQ(FMain->CheckBox_CheckAll->isChecked(), all);
    }
}

// Events run after each row: one queued before the command sees the first row ticked and its
// commands already enabled, then empties the list; the rows gone are skipped and the final
// refresh still runs.
TEST_F(SmallCommands, EventsRunBetweenRowsAndRowsGoneMeanwhileAreSkipped)
{
    AddRows(4);
    // -1 cannot be a count of ticks, so it would show that the queued call never ran.
    int tickedSeen = -1;
    bool deleteEnabledSeen = false;
    // A queued call waits for the event loop even on the same thread, so it runs inside Trigger
    // below and not here. It captures locals by reference, which are still alive at that point.
    QMetaObject::invokeMethod(
        FMain,
        [&] {
            tickedSeen = 0;
            for (bool t : Ticks())
                tickedSeen += t ? 1 : 0;
            deleteEnabledSeen = Enabled("dxBarButton_File_DeleteSelectedFolder");
            FMain->FListModel->Clear();
        },
        Qt::QueuedConnection);
    Trigger("dxBarButton_Edit_SelectAll");
    // Exactly 1 pins the moment: 0 would mean events ran before the first row was ticked, 4 that
    // they ran only after the last.
    EXPECT_EQ(tickedSeen, 1);
    EXPECT_TRUE(deleteEnabledSeen);
    EXPECT_EQ(FMain->FListModel->rowCount(), 0);
    EXPECT_FALSE(Enabled("dxBarButton_File_DeleteSelectedFolder"));
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
}

TEST_F(SmallCommands, OpenOpensTheSelectedRowsFullPathAndNothingWithoutASelection)
{
    TUrlCatcher catcher({u"file"_s});
    AddRows(3);
    // Called directly because a disabled action ignores trigger(), and then the method's own
    // handling of an empty selection would not be reached.
    FMain->dxBarButton_File_OpenFolderClick();
    EXPECT_TRUE(catcher.FUrls.isEmpty());

    Select(1);
    const QString path = FMain->FListModel->Rows()[1].FPath;
    for (const char* entry : {"dxBarButton_File_OpenFolder", "dxBarButton_Tool_OpenFolder",
                              "PopupMenu_Tree_OpenFolder"})
        Trigger(entry);
    ASSERT_EQ(catcher.FUrls.size(), 3);
    for (const QUrl& url : catcher.FUrls)
        EXPECT_EQ(url, QUrl::fromLocalFile(path));
    // The row was added as "/data/f1/", so this also fixes that the stored path has lost its
    // trailing slash.
    EXPECT_EQ(path, u"/data/f1"_s);
}

TEST_F(SmallCommands, PopupEntriesTakeTheirMainMenuTwinsStateWhenOpening)
{
    AddRows(3);
    // A row is ticked but none is selected, which separates the two conditions: deleting and
    // excluding depend on ticks, opening a folder on the selection.
    SetTicks({false, true, false});
    OpenPopup();
    EXPECT_TRUE(Enabled("PopupMenu_Tree_Delete"));
    EXPECT_TRUE(Enabled("PopupMenu_Tree_ExclusionSelectedFolder"));
    EXPECT_FALSE(Enabled("PopupMenu_Tree_OpenFolder"));
    EXPECT_TRUE(Enabled("PopupMenu_Tree_SelectAll"));

    // Every twin switched the other way: the pop-up follows each one on its next opening.
    Select(0);
    // Row 1 is still ticked, so a pop-up that worked out its states from the ticks would keep
    // Delete enabled. Only copying the twin gives the disabled state expected below.
    for (const char* twin : {"dxBarButton_File_DeleteSelectedFolder", "dxBarButton_Edit_SelectAll",
                             "dxBarButton_Edit_DeselectAll", "dxBarButton_Edit_InvertSelection",
                             "dxBarButton_Edit_ExclusionCheckedFolder"})
        FMain->Command(QLatin1String(twin))->setEnabled(false);
    OpenPopup();
    EXPECT_FALSE(Enabled("PopupMenu_Tree_Delete"));
    EXPECT_FALSE(Enabled("PopupMenu_Tree_SelectAll"));
    EXPECT_FALSE(Enabled("PopupMenu_Tree_DeselectAll"));
    EXPECT_FALSE(Enabled("PopupMenu_Tree_InvertSelection"));
    EXPECT_FALSE(Enabled("PopupMenu_Tree_ExclusionSelectedFolder"));
    EXPECT_TRUE(Enabled("PopupMenu_Tree_OpenFolder"));
}

// Stand-ins for the desktop's opener and the browsers, found first on the PATH, so that no real
// browser ever opens: each writes the address it was given to its record file, or fails as
// xdg-open fails without a browser.
class TFakeOpeners
{
public:
    TFakeOpeners() : FPath(qgetenv("PATH")) {}
    ~TFakeOpeners() { qputenv("PATH", FPath); }

    // `name` on the PATH; it records its address, or fails with xdg-open's "no method".
    QString Add(const QString& name, bool works)
    {
        const QString program = FDir.filePath(name);
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(works ? QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n")
                                 .arg(Record(name))
                                 .toUtf8()
                           : QByteArray("#!/bin/sh\necho 'xdg-open: no method available for "
                                        "opening '\"$1\" >&2\nexit 3\n"));
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only these are found by name: no real opener or browser.
        qputenv("PATH", QFile::encodeName(FDir.path()));
        return program;
    }
    QString Record(const QString& name) const { return FDir.filePath(name + u".opened"_s); }
    // What `name` was given; empty when it never ran.
    QString Opened(const QString& name) const
    {
        QFile file(Record(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QByteArray FPath;
    QTemporaryDir FDir;
};

// The desktop's opener takes the forum's address; when it fails (no browser set up), the
// fallbacks are tried in order, a missing one skipped; when none opens it, the user is told.
TEST_F(SmallCommands, HelpOpensTheForumOrSaysThatNoBrowserOpened)
{
    std::vector<TMessageBoxRequest> boxes;
    SetMessageBoxHook([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    });
    const QStringList saved = BrowserFallbacks();
    QString address;
    {
        TFakeOpeners fake;
        fake.Add(u"xdg-open"_s, true);
        Trigger("dxBarButton_Help_Help");
        address = fake.Opened(u"xdg-open"_s);
        EXPECT_TRUE(address.startsWith(u"https://"_s)) << address.toStdString();
        EXPECT_TRUE(boxes.empty());
    }
    {
        TFakeOpeners fake;
        fake.Add(u"xdg-open"_s, false);
        const QString browser = fake.Add(u"browser"_s, true);
        BrowserFallbacks() = {u"missing-browser"_s, browser};
        Trigger("dxBarButton_Help_Help");
        ASSERT_TRUE(Pump([&] { return !fake.Opened(u"browser"_s).isEmpty(); }, 30000));
        EXPECT_EQ(fake.Opened(u"browser"_s), address);
        EXPECT_TRUE(boxes.empty());
    }
    {
        TFakeOpeners fake;
        fake.Add(u"xdg-open"_s, false);
        BrowserFallbacks() = {u"missing-browser"_s};
        Trigger("dxBarButton_Help_Help");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].FIcon, QMessageBox::Warning);
        EXPECT_EQ(boxes[0].FText, D_NoBrowser + u"\n\n"_s + address);
    }
    BrowserFallbacks() = saved;
    SetMessageBoxHook({});
}

// About and Homepage with the library in the program's folder, absent, or lacking one entry.
struct TLibraryCase
{
    // Becomes the last part of the test's name, so it may hold only characters GoogleTest accepts
    // there.
    const char* FName;
    const char* FFolder; // under the program's folder; null: an empty folder; "": the default
    bool FAbout;
    bool FHomepage;
};

class AboutLibrary : public SmallCommands, public testing::WithParamInterface<TLibraryCase>
{
};

TEST_P(AboutLibrary, AboutAndHomepageRunOnlyTheEntriesTheLibraryHas)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const TLibraryCase& c = GetParam();
    if (c.FFolder == nullptr)
        AboutLibraryFolder() = empty.path();
    else if (*c.FFolder != 0)
        AboutLibraryFolder() =
            QCoreApplication::applicationDirPath() + u'/' + QLatin1String(c.FFolder);

    // The about box is modal: read it and close it from a timer while it runs.
    QString aboutText;
    bool aboutShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, FMain, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QDialog*>(w);
            if (box != nullptr && box->isVisible() && box->objectName() == u"AboutBox"_s) {
                aboutShown = true;
                for (const QLabel* label : box->findChildren<QLabel*>())
                    aboutText += label->text() + u'\n';
                box->accept();
            }
        }
    });
    closer.start(10);
    Trigger("dxBarButton_Help_About");
    closer.stop();
    EXPECT_EQ(aboutShown, c.FAbout);
    if (c.FAbout) {
        EXPECT_TRUE(aboutText.contains(u"Quillet"_s)) << aboutText.toStdString();
        EXPECT_TRUE(aboutText.contains(QRegularExpression(u"\\d+\\.\\d+\\.\\d+"_s)))
            << aboutText.toStdString();
        // What desktop about boxes show: the licence, the homepage, the Qt it runs on and
        // where its data lives.
        for (const QString& fact :
             {u"MIT"_s, u"https://"_s, QString::fromLatin1(qVersion()), AppFrame->DataFolder()})
            EXPECT_TRUE(aboutText.contains(fact)) << fact.toStdString();
    }

    TFakeOpeners fake;
    fake.Add(u"xdg-open"_s, true);
    Trigger("dxBarButton_Help_HomePage");
    const QString opened = fake.Opened(u"xdg-open"_s);
    EXPECT_EQ(!opened.isEmpty(), c.FHomepage);
    if (c.FHomepage) {
        EXPECT_TRUE(opened.startsWith(u"https://"_s)) << opened.toStdString();
    }
}

// Without a browser, the homepage says so in a message naming the address, and returns once
// it is answered.
TEST_F(SmallCommands, HomepageSaysWhenNoBrowserOpened)
{
    TFakeOpeners fake;
    fake.Add(u"xdg-open"_s, false); // and no x-www-browser, no sensible-browser
    QString text;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, FMain, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible() &&
                box->objectName() == u"MessageBox_NoBrowser"_s) {
                text = box->text();
                box->accept();
            }
        }
    });
    closer.start(10);
    Trigger("dxBarButton_Help_HomePage");
    closer.stop();
    EXPECT_TRUE(text.startsWith(u"No web browser could be opened for this address:\n\nhttps://"_s))
        << text.toStdString();
}

// Each lacking case expects the other command to work still: without the about entry the homepage
// opens, and the reverse. The empty prefix and the name function give test names that end in, for
// example, "/Absent".
INSTANTIATE_TEST_SUITE_P(
    , AboutLibrary,
    testing::Values(TLibraryCase{"Present", "", true, true},
                    TLibraryCase{"Absent", nullptr, false, false},
                    TLibraryCase{"LackingShowAbout", "about-fixtures/no-show", false, true},
                    TLibraryCase{"LackingNavigateToHomePage", "about-fixtures/no-homepage", true,
                                 false}),
    [](const testing::TestParamInfo<TLibraryCase>& info) { return info.param.FName; });

} // namespace

#include "SmallCommandsTest.moc"
