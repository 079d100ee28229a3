// SPDX-License-Identifier: MIT
// The shipped translation on the real windows offscreen: every text fits its control, and a
// window's translation touches only that window.
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/TextFile.h"
#include "common/gui/LanguageCatalogue.h"
#include "common/gui/PLanguageTranslate.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "tests/gui/ProgramFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString KLanguageFolder = QStringLiteral(QUILLET_SOURCE_DIR "/Toolbox_Language");

// Puts a translator for `language` from the shipped files in place of the program's for the
// life of the object, messages included.
class TShippedLanguage
{
public:
    explicit TShippedLanguage(const QString& language) : FOld(Language)
    {
        Language = new TLanguage(u"Scanner"_s, KLanguageFolder,
                                 TLanguage::TProgramFolder(FNoLanguageFolder.path()));
        Language->SelectLanguage(language);
        LoadMessages(*Language);
        InstallLanguageCatalogues(*Language);
    }
    ~TShippedLanguage()
    {
        delete Language;
        Language = FOld;
        const TLanguage defaults(u"Scanner"_s, TLanguage::TProgramFolder(FNoLanguageFolder.path()));
        LoadMessages(Language != nullptr ? *Language : defaults);
        InstallLanguageCatalogues(Language != nullptr ? *Language : defaults);
    }

private:
    TLanguage* FOld;
    QTemporaryDir FNoLanguageFolder;
};

class Translation : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        FCloseWizard = false;
    }
};

// Every text control placed by hand shows its whole text inside its parent.
void ExpectTextsFit(QWidget* window)
{
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const auto* button = qobject_cast<QAbstractButton*>(control);
        const auto* label = qobject_cast<QLabel*>(control);
        if (control->window() != window || (button == nullptr && label == nullptr))
            continue;
        if ((button != nullptr && button->text().isEmpty()) ||
            (label != nullptr && label->text().isEmpty()))
            continue;
        if (control->parentWidget()->layout() != nullptr &&
            control->parentWidget()->layout()->indexOf(control) >= 0)
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        if (label != nullptr && label->wordWrap())
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        else
            EXPECT_GE(control->width(), control->sizeHint().width());
        EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
    }
}

TEST_F(Translation, GermanTextsFitTheirControls)
{
    const TShippedLanguage german(u"Deutsch"_s);
    for (QDialog* dialog :
         std::initializer_list<QDialog*>{Quillet_FormScanWizard, Quillet_FormRestore,
                                         Quillet_FormExclusion, Quillet_FormJunk}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        ASSERT_TRUE(Pump([&] { return dialog->isVisible(); }));
        ExpectTextsFit(dialog);
        if (dialog == Quillet_FormScanWizard) {
            EXPECT_EQ(Quillet_FormScanWizard->RadioButton_ScanDrive->text(),
                      u"Laufwerke durchsuchen"_s);
            const QString shots = QStringLiteral(QUILLET_SCREENSHOT_DIR);
            QDir().mkpath(shots);
            EXPECT_TRUE(dialog->grab().save(shots + u"/wizard-german.png"_s));
        }
        dialog->reject();
    }
}

TEST_F(Translation, AWindowsTextsStayInItsOwnSection)
{
    // The dialogs belong to the main window as objects, but their texts live in their own
    // sections; and a label that shows a picture keeps it.
    QTemporaryDir folder;
    ASSERT_TRUE(WriteTextFile(folder.path() + u"/English.lng"_s,
                              {u"[Scanner_Quillet_FormMain]"_s, u"Button_Scan.Caption=Wrong"_s,
                               u"[Scanner_Quillet_FormScanWizard]"_s,
                               u"Image_Left_Wizard.Caption=Wrong"_s}));
    TLanguage language(u"Scanner"_s, folder.path(), TLanguage::TProgramFolder(folder.path()));
    TranslateForm(language, FMain);
    EXPECT_EQ(Quillet_FormScanWizard->Button_Scan->text(), u"Scan"_s);
    TranslateForm(language, Quillet_FormScanWizard);
    auto* banner = Quillet_FormScanWizard->findChild<QLabel*>(u"Image_Left_Wizard"_s);
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->pixmap().isNull());
}

// The texts a user reads on `window`: its title, labels, buttons, menu entries with their keys,
// column titles, list items and field hints; a text without letters or naming a path says
// nothing of the language and is left out.
QStringList VisibleTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    const auto addActions = [&texts](const QList<QAction*>& actions, const auto& self) -> void {
        for (QAction* action : actions) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            texts.append(action->text());
            texts.append(action->shortcut().toString(QKeySequence::NativeText));
            if (action->menu() != nullptr)
                self(action->menu()->actions(), self);
        }
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts.append(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.append(button->text());
        else if (auto* bar = qobject_cast<QMenuBar*>(w))
            addActions(bar->actions(), addActions);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts.append(edit->placeholderText());
        else if (auto* box = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                texts.append(box->itemText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            for (int i = 0; header->model() != nullptr && i < header->count(); ++i)
                texts.append(header->model()->headerData(i, header->orientation()).toString());
        }
    }
    QStringList out;
    for (QString text : texts) {
        text = text.remove(u'&').trimmed();
        if (text.contains(QRegularExpression(u"\\p{L}"_s)) && !text.contains(u'/'))
            out.append(text);
    }
    return out;
}

// Runs `open`, which shows a modal window and returns once it is closed; `walk` looks at the
// window as soon as it is up, then it is closed.
void WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& walk)
{
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || seen)
            return;
        seen = true;
        walk(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    watch.start(10);
    open();
    EXPECT_TRUE(seen);
}

// Every window, question and picker of the program as it looks in the current language, by
// window.
// `shots`, when given, names the screenshots of the picker, the question and the about box.
QMap<QString, QStringList> AllTexts(TQuillet_FormMain* main, const QString& shots = {})
{
    const auto keep = [&shots](QWidget* window, const QString& name) {
        if (shots.isEmpty())
            return;
        const QString folder = QStringLiteral(QUILLET_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(folder + u'/' + shots + u'-' + name + u".png"_s));
    };
    QMap<QString, QStringList> texts;
    TranslateForm(*Language, main);
    main->UpdateListCaption();
    texts[u"main window"_s] = VisibleTexts(main);
    for (QDialog* dialog :
         std::initializer_list<QDialog*>{Quillet_FormScanWizard, Quillet_FormRestore,
                                         Quillet_FormExclusion, Quillet_FormJunk}) {
        dialog->show();
        EXPECT_TRUE(Pump([&] { return dialog->isVisible(); }));
        texts[dialog->objectName()] = VisibleTexts(dialog);
        if (dialog == Quillet_FormScanWizard) {
            Quillet_FormScanWizard->RadioButton_ScanFolder->click();
            WhileModal([] { Quillet_FormScanWizard->Button_SelectFolderClick(); },
                       [&](QWidget* picker) {
                           EXPECT_NE(qobject_cast<QFileDialog*>(picker), nullptr);
                           texts[u"folder picker"_s] = VisibleTexts(picker);
                           keep(picker, u"folder-picker"_s);
                       });
        }
        dialog->reject();
    }
    WhileModal([&] { Confirm(main, main->windowTitle(), D_DeletefolderSure); },
               [&](QWidget* box) {
                   texts[u"question"_s] = VisibleTexts(box);
                   keep(box, u"question"_s);
               });
    WhileModal([&] { main->Command(u"dxBarButton_Help_About"_s)->trigger(); },
               [&](QWidget* box) {
                   texts[u"about box"_s] = VisibleTexts(box);
                   keep(box, u"about"_s);
               });
    return texts;
}

TEST_F(Translation, GermanLeavesNoEnglishTextInSight)
{
    SetMessageBoxHook({}); // the real questions, with Qt's own buttons
    const QMap<QString, QStringList> english = AllTexts(FMain);
    QSet<QString> englishTexts;
    for (const QStringList& texts : english)
        englishTexts.unite(QSet<QString>(texts.begin(), texts.end()));
    // Names and words that German shares with English, the version and the function keys.
    for (const QString& same :
         {u"Corvana Quillet"_s, u"Quillet"_s, u"OK"_s, u"Name"_s, u"Homepage"_s})
        englishTexts.remove(same);
    englishTexts.removeIf([](const QString& text) {
        return text.contains(QRegularExpression(u"^(Quillet \\d+\\.\\d+\\.\\d+|F\\d+)$"_s));
    });

    const TShippedLanguage german(u"Deutsch"_s);
    const QMap<QString, QStringList> germanTexts = AllTexts(FMain, u"german"_s);
    EXPECT_EQ(germanTexts.keys(), english.keys());
    for (auto it = germanTexts.begin(); it != germanTexts.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_FALSE(it.value().isEmpty());
        for (const QString& text : it.value())
            EXPECT_FALSE(englishTexts.contains(text)) << "still English: " << text.toStdString();
    }
    EXPECT_TRUE(germanTexts[u"about box"_s].contains(u"Über Quillet"_s));
}

} // namespace
