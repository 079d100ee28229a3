// SPDX-License-Identifier: MIT
// An Exclusion.ini that is no file: the scan and the exclusion dialog say that the list cannot
// be read and why, open nothing, and leave what stands there alone.
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Runs each case with the main window already shown and each message box answered with OK, its
// text kept in FTexts for the test to check.
class ExclusionFile : public TProgramFixture, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        SetMessageBoxHook([this](const TMessageBoxRequest& request) {
            FTexts.append(request.FText);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it goes before the base class tears down.
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }

    QStringList FTexts;
};

TEST_P(ExclusionFile, TheScanAndTheDialogSayTheListCannotBeRead)
{
    const QString file = FHome.DataFolder() + u"/Exclusion.ini"_s;
    // Opening a FIFO for reading blocks until a writer comes, so a command that tried it would
    // hang here.
    if (std::string(GetParam()) == "Fifo")
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        ASSERT_TRUE(QDir().mkpath(file));
    bool dialogShown = false;
    // If the dialog opens in an event loop of its own, this timer still fires there and closes it,
    // so the test fails instead of waiting.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, FMain, [&] {
        if (Quillet_FormExclusion->isVisible()) {
            dialogShown = true;
            Quillet_FormExclusion->close();
        }
    });
    watch.start(1);

    FMain->dxBarButton_File_ScanClick();
    FMain->dxBarButton_File_ExclusionListClick();
    ASSERT_EQ(FTexts.size(), 2) << FTexts.join(u'|').toStdString();
    for (const QString& text : std::as_const(FTexts)) {
        // Only the start is compared, because the reason after the path depends on what stands
        // there.
        EXPECT_TRUE(text.startsWith(D_ExclusionListUnreadable + u'\n' + file + u": "_s))
            << text.toStdString();
    }
    EXPECT_EQ(FWizardOpened, 1); // the first activation's only
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(QFileInfo(file).exists() && !QFileInfo(file).isFile());
}

// "Fifo" selects the pipe and any other value the folder; the values also end the test names, so
// they must be alphanumeric.
INSTANTIATE_TEST_SUITE_P(NoFile, ExclusionFile, testing::Values("Fifo", "Folder"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
