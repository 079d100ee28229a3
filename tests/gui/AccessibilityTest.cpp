// SPDX-License-Identifier: MIT
// What assistive tools see of the real windows offscreen: a name for every control without
// visible text, the ticks of the lists, and the progress bars as progress bars.
#include "controls/MenuTitleAccessibility.h"
#include "controls/PImageProgress.h"
#include "controls/PImageRect.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/WorkerHarness.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Asks Qt's accessibility layer about the program's live forms and compares the names, roles,
// states and values it reports with fixed expectations. The fixture shows the main window before a
// test body runs, and the tests reach the forms through global pointers. They set state through
// the models or the controls, then read it back through QAccessible, so a form and its accessible
// view must agree. List cells are read only after the event loop has run for a while. The menu
// title test needs no window and checks the text function alone.
class Accessibility : public TProgramFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the fixture's own set-up, so it has to be called here, and before
        // the window is shown.
        TProgramFixture::SetUp();
        ShowMain();
    }

    // Gives an empty string both for an object without an interface and for one without a name, so
    // a single isEmpty() check catches either.
    static QString Name(QObject* object)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face != nullptr ? face->text(QAccessible::Name) : QString();
    }
};

TEST_F(Accessibility, EveryControlAUserCanReachHasAName)
{
    // Controls that take the focus, tick boxes, tool buttons and the image controls: each must
    // say what it is, whether or not it shows a text.
    for (QWidget* window :
         std::initializer_list<QWidget*>{FMain, Quillet_FormScanWizard, Quillet_FormRestore,
                                         Quillet_FormExclusion, Quillet_FormJunk}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QList<QWidget*> controls = window->findChildren<QWidget*>();
        // Counts what passes the filters below. Without it, a window whose controls were all
        // skipped would pass with nothing tested.
        int checked = 0;
        for (QWidget* control : controls) {
            // findChildren() is recursive and also returns widgets of child windows, which
            // window() tells apart. The "qt_" prefix marks Qt's internal helpers, such as a scroll
            // area's viewport.
            if (control->window() != window || control->objectName().startsWith(u"qt_"_s))
                continue;
            // The null test must precede the last condition, which dereferences the parent.
            const bool reachable =
                control->focusPolicy() != Qt::NoFocus && !control->inherits("QScrollBar") &&
                !control->inherits("QMenuBar") && control->parentWidget() != nullptr &&
                !control->parentWidget()->inherits("QAbstractScrollArea");
            // These three kinds are checked even when they fail the test above: a tool button with
            // Qt::NoFocus still needs a name.
            if (!reachable && qobject_cast<QCheckBox*>(control) == nullptr &&
                qobject_cast<QToolButton*>(control) == nullptr &&
                qobject_cast<TImageRect*>(control) == nullptr)
                continue;
            ++checked;
            EXPECT_FALSE(Name(control).isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
        EXPECT_GT(checked, 0);
    }
    // The tool bar's buttons are made by the bar and carry no names of their own.
    for (QAction* action : FMain->dxBarManager_MainBar_Tool->actions()) {
        QWidget* button = FMain->dxBarManager_MainBar_Tool->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(Name(button).isEmpty()) << action->objectName().toStdString();
    }
}

TEST_F(Accessibility, ListsTellWhichRowsAreTicked)
{
    ASSERT_TRUE(FMain->AddScanResults(
        FoundFolders({u"/data/a/"_s, u"/data/b/"_s}, {u"01/01/2020"_s, u"01/02/2020"_s})));
    // Only row 1 is ticked. Row 0 is the counterexample that catches an interface reporting every
    // row as ticked.
    FMain->FListModel->SetChecked(1, true);
    TQuillet_FormScanWizard* wizard = Quillet_FormScanWizard;
    FCloseWizard = false;
    wizard->show();
    ASSERT_TRUE(Pump([&] { return wizard->isVisible(); }));
    ASSERT_GT(wizard->FDriveModel->rowCount(), 0);
    // Sets a known start, so the unticked case holds whatever the wizard chose itself, and the
    // Space key below has to turn it to ticked.
    wizard->FDriveModel->item(0)->setData(Qt::Unchecked, Qt::CheckStateRole);

    struct TCase
    {
        const char* FName;
        QTreeView* FList;
        int FRow;
        bool FTicked;
    };
    const TCase cases[] = {
        {"result row ticked", FMain->ListView_Main, 1, true},
        {"result row unticked", FMain->ListView_Main, 0, false},
        {"drive row unticked", wizard->ListView_Drive, 0, false},
    };
    PumpFor(50); // the lists lay their rows out late
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(c.FList);
        ASSERT_NE(list, nullptr);
        // Null for an interface that is not a table, so it is checked before cellAt() is called
        // through it.
        ASSERT_NE(list->tableInterface(), nullptr);
        QAccessibleInterface* cell = list->tableInterface()->cellAt(c.FRow, 0);
        ASSERT_NE(cell, nullptr);
        // Tested apart from the tick: a cell without any tick box also reports checked as false
        // and would pass the unticked cases.
        EXPECT_TRUE(cell->state().checkable);
        EXPECT_EQ(bool(cell->state().checked), c.FTicked);
    }
    // A drive ticked through the keyboard is seen ticked as well.
    wizard->ListView_Drive->setFocus();
    // Space acts on the current item, so row 0 must be current before the key is sent.
    wizard->ListView_Drive->setCurrentIndex(wizard->FDriveModel->index(0, 0));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
    // sendEvent() delivers before it returns and takes no ownership, so the event can live on the
    // stack and the model can be read at once.
    QCoreApplication::sendEvent(wizard->ListView_Drive, &space);
    EXPECT_EQ(wizard->FDriveModel->item(0)->checkState(), Qt::Checked);
    wizard->reject();
}

TEST_F(Accessibility, ProgressBarsAreProgressBarsWithTheirValue)
{
    TImageProgress* bar = Quillet_FormScanWizard->imgProgressBar_Wizard_Main;
    // The 40 must come back twice: as the number 40 out of a maximum of 100, and as the text
    // "40%".
    bar->SetPosition(40);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ProgressBar);
    ASSERT_NE(face->valueInterface(), nullptr);
    EXPECT_EQ(face->valueInterface()->currentValue().toInt(), 40);
    EXPECT_EQ(face->valueInterface()->maximumValue().toInt(), 100);
    EXPECT_EQ(face->text(QAccessible::Value), u"40%"_s);
    EXPECT_EQ(face->text(QAccessible::Name), u"Scan progress"_s);
}

// A bracket goes only if it holds a marked key, along with any space before it: "R&&D (&R)" loses
// " (&R)", and the doubled mark left in "R&&D" stands for one real ampersand, giving "R&D".
TEST(MenuTitleName, DropsTheMarksAndTheBracketedKey)
{
    const std::pair<QString, QString> cases[] =
        {
            {u"File(&F)"_s, u"File"_s},       {u"Datei(&D)"_s, u"Datei"_s},
            {u"Save &As"_s, u"Save As"_s},    {u"R&&D (&R)"_s, u"R&D"_s},
            {u"Sizes (S)"_s, u"Sizes (S)"_s}, // no mnemonic: the bracket is part of the text
        };
    for (const auto& [caption, name] : cases)
        EXPECT_EQ(MenuTitleName(caption), name) << caption.toStdString();
}

TEST_F(Accessibility, BarsMenuTitlesAndColumnsAreReadByTheirNames)
{
    EXPECT_EQ(Name(FMain->dxBarManager_MainBar_Tool), u"Custom 2"_s);

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(FMain->menuBar());
    ASSERT_NE(bar, nullptr);
    // Collected in bar order, so the one comparison after the loop covers the number of titles,
    // their order and their text.
    QStringList titles;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* title = bar->child(i);
        ASSERT_NE(title, nullptr);
        titles.append(title->text(QAccessible::Name));
        EXPECT_EQ(title->role(), QAccessible::MenuItem);
        // The way back up must lead to the menu bar itself, as a tool walks the tree in both
        // directions.
        EXPECT_EQ(title->parent()->object(), FMain->menuBar());
    }
    EXPECT_EQ(titles, (QStringList{u"File"_s, u"Edit"_s, u"Help"_s}));

    ASSERT_TRUE(FMain->AddScanResults(FoundFolders({u"/data/a/"_s}, {u"01/01/2020"_s})));
    PumpFor(50); // the list lays its rows out late
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(FMain->ListView_Main);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    QAccessibleInterface* cell = list->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
    // Qt hands these out new and unowned: the cache takes them, so they go with it.
    for (QAccessibleInterface* header : headers)
        QAccessible::registerAccessibleInterface(header);
    // Comes after the registration because a failed ASSERT leaves the test at once, and the
    // headers would then have no owner. It also guards headers[0] below.
    ASSERT_EQ(headers.size(), 1);
    EXPECT_TRUE(FMain->ListView_Main->model()
                    ->headerData(0, Qt::Horizontal)
                    .toString()
                    .startsWith(u"     "_s)); // the room for the tick-all box stays
    // The model's text keeps its five leading spaces, while the accessible name must come without
    // them.
    EXPECT_EQ(headers[0]->text(QAccessible::Name), u"Folder Name"_s);
}

} // namespace
