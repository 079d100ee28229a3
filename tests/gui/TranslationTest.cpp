// SPDX-License-Identifier: MIT
// The shipped translation on the real windows offscreen: every text fits its control, and a
// window's translation touches only that window.
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/TextFile.h"
#include "common/gui/PLanguageTranslate.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "tests/gui/ProgramFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    }
    ~TShippedLanguage()
    {
        delete Language;
        Language = FOld;
        const TLanguage defaults(u"Scanner"_s, TLanguage::TProgramFolder(FNoLanguageFolder.path()));
        LoadMessages(Language != nullptr ? *Language : defaults);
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
    for (QDialog* dialog : std::initializer_list<QDialog*>{
             Quillet_FormScanWizard, Quillet_FormRestore, Quillet_FormExclusion}) {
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

} // namespace
