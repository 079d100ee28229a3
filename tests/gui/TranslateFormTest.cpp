// SPDX-License-Identifier: MIT
#include "common/PLanguage.h"
#include "common/gui/PLanguageTranslate.h"

#include "common/TextFile.h"
#include "controls/StatusBarPanels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

using namespace Qt::StringLiterals;

// Readable failure messages for Qt strings.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
// Both overloads stand outside the unnamed namespace because googletest finds PrintTo through the
// namespace of the argument's type, which for Qt's types is the global one. A list of a and b
// prints as {"a", "b"}.
[[maybe_unused]] static void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i == 0 ? "\"" : ", \"") << list[i].toStdString() << '"';
    *os << '}';
}

namespace {

// The section's name joins the program's name and the window's: "Scanner" and "Quillet_FormMain".
// An empty value is a translation to empty text, unlike a missing key, which leaves the text as it
// was: Radio_All, Tab_Exclusions, combo items 2 to 9, tree items 0 and 2 and list column 1 have
// none. "Wrong" stands at keys that must not be applied, so it shows up in a failure if one is.
const QStringList LanguageLines{
    u"[Scanner_Quillet_FormMain]"_s,
    u"Quillet_FormMain.Caption=Quillet FR"_s,
    u"Label_Path.Caption=Chemin :"_s,
    u"Label_Count.Caption=Nombre"_s,
    u"Button_Scan.Caption=Analyser"_s,
    u"Button_Link.Caption=Ouvrir"_s,
    u"Check_Hidden.Caption="_s,
    u"Radio_One.Caption=Un dossier"_s,
    u"Group_Where.Caption=Où"_s,
    u"Menu_File.Caption=Fichier"_s,
    u"Action_Scan.Caption=Analyser maintenant"_s,
    u"Action_Sep.Caption=Wrong"_s,
    u".Caption=Wrong"_s,
    u"Menu_Recent.Caption=Récents"_s,
    u"Action_Clear.Caption=Effacer"_s,
    u"Tool_Stop.Caption=Arrêter"_s,
    u"Tab_Results.Caption=Résultats"_s,
    u"Dock_Log.Caption=Journal"_s,
    u"Combo_Drive.Items[0].Caption=Élément 0"_s,
    u"Combo_Drive.Items[1].Caption="_s,
    u"Combo_Drive.Items[10].Caption=Élément 10"_s,
    u"Tree_Folders.Items[1].Caption=A1 fr"_s,
    u"Tree_Folders.Items[3].Caption=B fr"_s,
    u"Tree_Folders.Columns[0].Caption=Wrong"_s,
    u"List_Results.Columns[0].Caption=Chemin"_s,
    u"List_Results.Columns[2].Caption=Créé"_s,
    u"dxStatusBar_Main.Panels[0].Text=Prêt"_s,
    u"dxStatusBar_Main.Panels[1].Text="_s,
    u"Edit_Path.Caption=Wrong"_s,
    u"Frame_Top.Caption=Wrong"_s,
    // A window without a name would read this section.
    u"[Scanner_]"_s,
    u".Caption=Wrong"_s,
    u"Label_Path.Caption=Wrong"_s,
    u"Button_Scan.Caption=Wrong"_s,
};

// The object name is what ties a widget to its keys in the language file. The parent owns the
// widget, so nothing here is deleted by hand.
template <typename T> T* Named(QWidget* parent, const QString& name)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

// The menu owns the action; the text is the one the action has before translation.
QAction* NamedAction(QMenu* menu, const QString& name, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

// A main window with one of each kind the translator knows and two it must leave alone.
class TTranslateFormTest : public testing::Test
{
protected:
    // Builds the language file first and the window after it, with each text in its untranslated
    // form. The checks are EXPECT because googletest's ASSERT macros cannot be used in a
    // constructor.
    TTranslateFormTest()
    {
        const QString program = FDir.path() + u"/program"_s;
        EXPECT_TRUE(QDir().mkpath(program + u"/Language"_s));
        EXPECT_TRUE(WriteTextFile(program + u"/Language/English.lng"_s, LanguageLines));
        // Made after the file is written, on a folder that holds just this one. No language is
        // named, and the French texts come from English.lng.
        FLanguage = std::make_unique<TLanguage>(u"Scanner"_s, TLanguage::TProgramFolder(program));

        // Without this name the window has no section of its own, as the test of a nameless window
        // shows.
        FForm.setObjectName(u"Quillet_FormMain"_s);
        FForm.setWindowTitle(u"Quillet"_s);
        FLabel = Named<QLabel>(&FForm, u"Label_Path"_s);
        FLabel->setText(u"Path:"_s);
        FButton = Named<QPushButton>(&FForm, u"Button_Scan"_s);
        FButton->setText(u"Scan"_s);
        // QCommandLinkButton derives from QPushButton; it is here to show that a derived button is
        // translated too.
        FLink = Named<QCommandLinkButton>(&FForm, u"Button_Link"_s);
        FLink->setText(u"Open"_s);
        FCheck = Named<QCheckBox>(&FForm, u"Check_Hidden"_s);
        FCheck->setText(u"Hidden"_s);
        FGroup = Named<QGroupBox>(&FForm, u"Group_Where"_s);
        FGroup->setTitle(u"Where"_s);
        // Has no key, so it must keep "All drives". Both radio buttons sit in the group box, a
        // level below the window.
        FRadioAll = Named<QRadioButton>(FGroup, u"Radio_All"_s);
        FRadioAll->setText(u"All drives"_s);
        FRadioOne = Named<QRadioButton>(FGroup, u"Radio_One"_s);
        FRadioOne->setText(u"One folder"_s);

        auto* menuBar = Named<QMenuBar>(&FForm, u"MenuBar_Main"_s);
        FMenuFile = menuBar->addMenu(u"File"_s);
        FMenuFile->setObjectName(u"Menu_File"_s);
        FActionScan = NamedAction(FMenuFile, u"Action_Scan"_s, u"Scan now"_s);
        // Named, and with a key in the file, yet its text must stay empty.
        FSeparator = FMenuFile->addSeparator();
        FSeparator->setObjectName(u"Action_Sep"_s);
        // Left without an object name on purpose: its key would be ".Caption", which the file has
        // with "Wrong".
        FUnnamed = FMenuFile->addAction(u"Unnamed"_s);
        // A menu inside a menu, so the items of Recent are reached only if sub-menus are followed.
        FMenuRecent = FMenuFile->addMenu(u"Recent"_s);
        FMenuRecent->setObjectName(u"Menu_Recent"_s);
        FActionClear = NamedAction(FMenuRecent, u"Action_Clear"_s, u"Clear"_s);

        FTool = Named<QToolButton>(&FForm, u"Tool_Stop"_s);
        FTool->setText(u"Stop"_s);

        FTabs = Named<QTabWidget>(&FForm, u"Tabs_Main"_s);
        // The pages are made without a parent, since addTab hands them to the tab widget. The
        // tab's text is looked up under the page's name, "Tab_Results", not under that of the tab
        // widget.
        auto* results = new QWidget;
        results->setObjectName(u"Tab_Results"_s);
        FTabs->addTab(results, u"Results"_s);
        auto* exclusions = new QWidget;
        exclusions->setObjectName(u"Tab_Exclusions"_s);
        FTabs->addTab(exclusions, u"Exclusions"_s);
        // Lies on a tab page, so it is translated only if the pass goes below the window's direct
        // children.
        FCount = Named<QLabel>(results, u"Label_Count"_s);
        FCount->setText(u"Count"_s);

        FDock = Named<QDockWidget>(&FForm, u"Dock_Log"_s);
        FDock->setWindowTitle(u"Log"_s);

        FCombo = Named<QComboBox>(&FForm, u"Combo_Drive"_s);
        // Eleven items, so that the last has a two-digit index: Items[10] must not be mixed up
        // with Items[1], whose value is empty.
        for (int i = 0; i <= 10; ++i)
            FCombo->addItem(u"Item "_s + QString::number(i));

        // Items are counted through the whole tree, a parent before its children: A is 0, A1 is 1,
        // A2 is 2 and B is 3. The second column differs only in case, which shows that the first
        // column alone is translated.
        FTree = Named<QTreeWidget>(&FForm, u"Tree_Folders"_s);
        FTree->setHeaderLabels({u"Folder"_s, u"Size"_s});
        auto* a = new QTreeWidgetItem(FTree, QStringList{u"A"_s, u"a"_s});
        new QTreeWidgetItem(a, QStringList{u"A1"_s, u"a1"_s});
        new QTreeWidgetItem(a, QStringList{u"A2"_s, u"a2"_s});
        new QTreeWidgetItem(FTree, QStringList{u"B"_s, u"b"_s});

        // The form owns the model, as a view does not take over the model it is given. The titles
        // live in the model, but their keys carry the name of the view, List_Results.
        FModel = new QStandardItemModel(0, 3, &FForm);
        FModel->setHorizontalHeaderLabels({u"Path"_s, u"Name"_s, u"Created"_s});
        auto* list = Named<QTreeView>(&FForm, u"List_Results"_s);
        list->setModel(FModel);

        FStatus = Named<TdxStatusBar>(&FForm, u"dxStatusBar_Main"_s);
        FStatus->AddPanel(u"Ready"_s);
        FStatus->AddPanel(u"0 folders"_s, 120, 1);

        // The line edit and the frame are the two kinds to be left alone. Both have a Caption key
        // with "Wrong", so neither the user's text nor a window title may change.
        FEdit = Named<QLineEdit>(&FForm, u"Edit_Path"_s);
        FEdit->setText(u"/home"_s);
        FFrame = Named<QFrame>(&FForm, u"Frame_Top"_s);
    }

    // Reads the title from the model itself, where the test set it, rather than from the view.
    QString Header(int column) const
    {
        return FModel->headerData(column, Qt::Horizontal).toString();
    }

    // Declared before FLanguage, so it is destroyed after it and the folder lasts as long as the
    // language object.
    QTemporaryDir FDir;
    std::unique_ptr<TLanguage> FLanguage;
    QWidget FForm;
    // The pointers from here on own nothing: the widgets, actions and the model belong to FForm or
    // to something inside it, and go with it.
    QLabel* FLabel;
    QPushButton* FButton;
    QCommandLinkButton* FLink;
    QCheckBox* FCheck;
    QGroupBox* FGroup;
    QRadioButton* FRadioAll;
    QRadioButton* FRadioOne;
    QMenu* FMenuFile;
    QAction* FActionScan;
    QAction* FSeparator;
    QAction* FUnnamed;
    QMenu* FMenuRecent;
    QAction* FActionClear;
    QToolButton* FTool;
    QTabWidget* FTabs;
    QLabel* FCount;
    QDockWidget* FDock;
    QComboBox* FCombo;
    QTreeWidget* FTree;
    QStandardItemModel* FModel;
    TdxStatusBar* FStatus;
    QLineEdit* FEdit;
    QFrame* FFrame;
};

struct TTextCheck
{
    // Names the checked text in a failure, since all rows share the one EXPECT_EQ in ExpectTexts.
    const char* What;
    QString Actual;
    QString Expected;
};

void ExpectTexts(const std::vector<TTextCheck>& checks)
{
    // EXPECT goes on after a mismatch, so one run reports every text that is wrong.
    for (const TTextCheck& check : checks)
        EXPECT_EQ(check.Actual, check.Expected) << check.What;
}

TEST_F(TTranslateFormTest, TranslatesEveryKnownKindAndLeavesOthersAlone)
{
    TranslateForm(*FLanguage, &FForm);

    QTreeWidgetItem* a = FTree->topLevelItem(0);
    // A keyed text has its new value, a key with an empty value gives empty text, and a text
    // without a key is as the constructor set it. The tree header counts as untouched although the
    // file has a Columns[0] key for it, unlike the header of the list.
    ExpectTexts({
        {"caption", FForm.windowTitle(), u"Quillet FR"_s},
        {"label", FLabel->text(), u"Chemin :"_s},
        {"label on a tab page", FCount->text(), u"Nombre"_s},
        {"push button", FButton->text(), u"Analyser"_s},
        {"command link button", FLink->text(), u"Ouvrir"_s},
        {"check box, empty value", FCheck->text(), QString()},
        {"group box", FGroup->title(), u"Où"_s},
        {"radio button without key", FRadioAll->text(), u"All drives"_s},
        {"radio button", FRadioOne->text(), u"Un dossier"_s},
        {"menu", FMenuFile->title(), u"Fichier"_s},
        {"menu item", FActionScan->text(), u"Analyser maintenant"_s},
        {"separator", FSeparator->text(), QString()},
        {"unnamed menu item", FUnnamed->text(), u"Unnamed"_s},
        {"sub-menu", FMenuRecent->title(), u"Récents"_s},
        {"sub-menu item", FActionClear->text(), u"Effacer"_s},
        {"tool button", FTool->text(), u"Arrêter"_s},
        {"tab", FTabs->tabText(0), u"Résultats"_s},
        {"tab without key", FTabs->tabText(1), u"Exclusions"_s},
        {"dock", FDock->windowTitle(), u"Journal"_s},
        {"combo item 0", FCombo->itemText(0), u"Élément 0"_s},
        {"combo item 1, empty value", FCombo->itemText(1), QString()},
        {"combo item without key", FCombo->itemText(2), u"Item 2"_s},
        {"combo item 10", FCombo->itemText(10), u"Élément 10"_s},
        {"tree item 0", a->text(0), u"A"_s},
        {"tree item 1", a->child(0)->text(0), u"A1 fr"_s},
        {"tree item 1, column 1", a->child(0)->text(1), u"a1"_s},
        {"tree item 2", a->child(1)->text(0), u"A2"_s},
        {"tree item 3", FTree->topLevelItem(1)->text(0), u"B fr"_s},
        {"tree header", FTree->headerItem()->text(0), u"Folder"_s},
        {"list column 0", Header(0), u"Chemin"_s},
        {"list column 1", Header(1), u"Name"_s},
        {"list column 2", Header(2), u"Créé"_s},
        {"status panel 0", FStatus->PanelText(0), u"Prêt"_s},
        {"status panel 1, empty value", FStatus->PanelText(1), QString()},
        {"line edit", FEdit->text(), u"/home"_s},
        {"line edit title", FEdit->windowTitle(), QString()},
        {"frame title", FFrame->windowTitle(), QString()},
    });
    EXPECT_TRUE(FSeparator->isSeparator());
}

// A second pass puts back the texts the file has and keeps what code set for the others.
TEST_F(TTranslateFormTest, SecondPassOverwritesOnlyTextsWithKeys)
{
    TranslateForm(*FLanguage, &FForm);
    // Of the five changed texts, the label, the status panel and the title have keys and are
    // translated again. The second radio group entry "All drives" and combo item 5 have none, so
    // they keep "Changed".
    FLabel->setText(u"Changed"_s);
    FRadioAll->setText(u"Changed"_s);
    FCombo->setItemText(5, u"Changed"_s);
    FStatus->SetPanelText(0, u"Scanning"_s);
    FForm.setWindowTitle(u"Changed"_s);

    TranslateForm(*FLanguage, &FForm);

    ExpectTexts({
        {"caption", FForm.windowTitle(), u"Quillet FR"_s},
        {"label", FLabel->text(), u"Chemin :"_s},
        {"radio button without key", FRadioAll->text(), u"Changed"_s},
        {"combo item without key", FCombo->itemText(5), u"Changed"_s},
        {"status panel 0", FStatus->PanelText(0), u"Prêt"_s},
    });
}

// Covers the two ways a window can lack a caption: no name at all, and a section without the key.
TEST_F(TTranslateFormTest, WindowWithoutNameOrCaptionKey)
{
    // An empty name would lead to the section "Scanner_", which the file has with "Wrong" for the
    // caption, the label and the button. All three keep their texts, so the whole window is passed
    // over, not just its title.
    FForm.setObjectName(QString());
    TranslateForm(*FLanguage, &FForm);
    ExpectTexts({
        {"caption", FForm.windowTitle(), u"Quillet"_s},
        {"label", FLabel->text(), u"Path:"_s},
        {"push button", FButton->text(), u"Scan"_s},
    });

    // A window whose section lacks its caption key keeps its title; its controls still change.
    FForm.setObjectName(u"Quillet_FormOther"_s);
    // A folder of its own, since the fixture's file has no section for Quillet_FormOther.
    const QString program = FDir.path() + u"/other"_s;
    ASSERT_TRUE(QDir().mkpath(program + u"/Language"_s));
    // The label is the only key. It still reads "Path:" after the pass above, so "Pfad" can come
    // only from this file.
    ASSERT_TRUE(WriteTextFile(program + u"/Language/English.lng"_s,
                              {u"[Scanner_Quillet_FormOther]"_s, u"Label_Path.Caption=Pfad"_s}));
    const TLanguage other(u"Scanner"_s, TLanguage::TProgramFolder(program));
    TranslateForm(other, &FForm);
    ExpectTexts({
        {"caption", FForm.windowTitle(), u"Quillet"_s},
        {"label", FLabel->text(), u"Pfad"_s},
    });
}

// AddPanel returns the new panel's index, counted from 0, and that index addresses the panel from
// then on. An index outside the range changes nothing when written and gives an empty text when
// read.
TEST(StatusBarPanels, PanelsKeepTheirOrderAndIgnoreBadIndexes)
{
    TdxStatusBar bar;
    EXPECT_EQ(bar.AddPanel(u"one"_s), 0);
    EXPECT_EQ(bar.AddPanel(u"two"_s, 80), 1);
    bar.SetPanelText(1, u"second"_s);
    // With two panels, 2 is the first index past the end and -1 the first below the start.
    bar.SetPanelText(2, u"none"_s);
    bar.SetPanelText(-1, u"none"_s);

    // Still two: writing to index 2 did not add a panel.
    EXPECT_EQ(bar.PanelCount(), 2);
    EXPECT_EQ(bar.PanelText(0), u"one"_s);
    EXPECT_EQ(bar.PanelText(1), u"second"_s);
    EXPECT_EQ(bar.PanelText(2), QString());
    EXPECT_EQ(bar.PanelText(-1), QString());
}

} // namespace
