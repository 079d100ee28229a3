// SPDX-License-Identifier: MIT
// The main window's exclusion commands: exclude the ticked folders, and the exclusion dialog.
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "forms/Unit_Exclusion.h"

// The dialog edits FExclusionList in place; loading first and saving after keep memory and file
// in step whatever the dialog did. A failed load or save is left to the handler of unexpected
// errors.
void TQuillet_FormMain::dxBarButton_File_ExclusionListClick()
{
    if (AppFrame == nullptr || Quillet_FormExclusion == nullptr)
        return;
    LoadExclusionList(*AppFrame, FExclusionList);
    CenterDialog(Quillet_FormExclusion);
    Quillet_FormExclusion->exec();
    SaveExclusionList(*AppFrame, FExclusionList);
}

// Moves the ticked rows, last to first, into the exclusion list, whatever the selection.
void TQuillet_FormMain::dxBarButton_Edit_ExclusionCheckedFolderClick()
{
    if (AppFrame == nullptr)
        return;
    const std::vector<TResultListModel::TRow>& rows = FListModel->Rows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->FChecked)
            FExclusionList.append(row->FPath);
    }
    RemoveListRows([](const TResultListModel::TRow& row) { return row.FChecked; });
    SaveExclusionList(*AppFrame, FExclusionList);
    UpdateListCaption();
    ListView_MainItemChecked();
}
