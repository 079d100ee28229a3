// SPDX-License-Identifier: MIT
// The main window's small commands: the tick commands, Open, Help, Homepage and About.
#include "forms/Unit_Main.h"

#include "about/AboutTexts.h"
#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "platform/gui/Browser.h"
#include "platform/gui/LibraryLoader.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>

#ifndef QUILLET_HELP_URL
#define QUILLET_HELP_URL "https://quillet.example.org/forum/"
#endif

namespace {

enum class TTickChange
{
    On,
    Off,
    Invert
};

// Walks the rows counted at the start and lets pending events run after every row, so the list
// repaints and other commands may run in between; rows gone meanwhile are skipped. The per-row
// tick notification stays live, so command states follow each row.
void ChangeAllTicks(TQuillet_FormMain* form, TTickChange change)
{
    const QPointer<TQuillet_FormMain> guard = form;
    const int count = form->FListModel->rowCount();
    for (int i = 0; i < count; ++i) {
        TResultListModel* model = form->FListModel;
        if (i < model->rowCount()) {
            const bool ticked = change == TTickChange::On ? true
                                : change == TTickChange::Off
                                    ? false
                                    : !model->Rows()[static_cast<std::size_t>(i)].FChecked;
            model->SetChecked(i, ticked);
        }
        QCoreApplication::processEvents();
        if (guard.isNull())
            return; // the window went away while events ran
    }
    form->ListView_MainItemChecked();
}

} // namespace

void TQuillet_FormMain::dxBarButton_Edit_SelectAllClick()
{
    ChangeAllTicks(this, TTickChange::On);
}

void TQuillet_FormMain::dxBarButton_Edit_DeselectAllClick()
{
    ChangeAllTicks(this, TTickChange::Off);
}

void TQuillet_FormMain::dxBarButton_Edit_InvertSelectionClick()
{
    ChangeAllTicks(this, TTickChange::Invert);
}

void TQuillet_FormMain::dxBarButton_File_OpenFolderClick()
{
    const QModelIndexList rows = ListView_Main->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    if (row < 0 || row >= FListModel->rowCount())
        return;
    // The Location column: the folder's full path, not its name. The result is not examined.
    ShellOpenFolder(FListModel->Rows()[static_cast<std::size_t>(row)].FPath);
}

void TQuillet_FormMain::dxBarButton_Help_HelpClick()
{
    const QString address = QStringLiteral(QUILLET_HELP_URL);
    // The opener's failure shows only on standard error: the user hears of it here.
    if (!OpenWebAddress(address))
        Inform(this, windowTitle(), D_NoBrowser + QStringLiteral("\n\n") + address,
               QMessageBox::Warning);
}

void TQuillet_FormMain::dxBarButton_Help_HomePageClick()
{
    CallAboutLibraryEntry("NavigateToHomePage",
                          [](QFunctionPointer entry) { reinterpret_cast<void (*)()>(entry)(); });
}

void TQuillet_FormMain::dxBarButton_Help_AboutClick()
{
    // The box names the data folder; the library has no way of its own to know it.
    if (AppFrame != nullptr)
        QCoreApplication::instance()->setProperty(KAboutDataFolderProperty, AppFrame->DataFolder());
    CallAboutLibraryEntry("ShowAbout", [](QFunctionPointer entry) {
        reinterpret_cast<void (*)(void*)>(entry)(QCoreApplication::instance());
    });
}
