// SPDX-License-Identifier: MIT
#include "forms/Unit_Junk.h"

#include "common/AppFrame_New.h"
#include "common/JunkStore.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/StoreError.h"
#include "common/gui/PLanguageTranslate.h"
#include "controls/Skin.h"
#include "forms/ListColumns.h"
#include "forms/ListLayout.h"
#include "forms/MessageBoxes.h"
#include "forms/TextFit.h"
#include "forms/WindowFont.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTreeView>

// Fills the dialog's rows from the stored junk list and turns each user action into a change of
// that list. The Add, Remove and Reset handlers pass a small function to Change, which has
// UpdateJunkList apply it and gives the returned list to ShowList, the one place that alters rows.
// Showing the window loads the list afresh. AppFrame and Language are shared with the main window,
// which sets them to null as it closes, so both are tested before use.
TQuillet_FormJunk* Quillet_FormJunk = nullptr;
extern TLanguage* Language;

namespace {

// The model's column count and titles and the stretching of the view all read this table, so they
// stay in step when a column changes.
constexpr TListColumn KJunkColumns[] = {{"File Name Pattern", 0, true}};

} // namespace

TQuillet_FormJunk::TQuillet_FormJunk(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormJunk"));
    setWindowTitle(QStringLiteral("Junk Files"));
    setFont(WindowFont());
    resize(425, 376);
    setMinimumSize(360, 240); // below this Close runs into Reset to Defaults
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SkinWindowColour(palette));
    setPalette(palette);
    setAutoFillBackground(true);
    CreateControls();
    // The controls did not exist when resize() ran above, so their first placing is done here.
    FormResize();
}

void TQuillet_FormJunk::CreateControls()
{
    Label_JunkNote = new QLabel(
        QStringLiteral("Files with these names count as nothing in a folder when you ask for "
                       "it. * stands for any text, ? for one character; case does not matter."),
        this);
    Label_JunkNote->setObjectName(QStringLiteral("Label_JunkNote"));
    Label_JunkNote->setWordWrap(true);

    FListModel = new QStandardItemModel(0, static_cast<int>(std::size(KJunkColumns)), this);
    FListModel->setHorizontalHeaderLabels(ColumnTitles(KJunkColumns));
    ListView_JunkList = NewReportList(this, "ListView_JunkList", FListModel);
    ListView_JunkList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView_JunkList->setAccessibleName(QStringLiteral("Junk file names"));

    Edit_JunkPattern = new QLineEdit(this);
    Edit_JunkPattern->setObjectName(QStringLiteral("Edit_JunkPattern"));
    Edit_JunkPattern->setAccessibleName(QStringLiteral("New file name pattern"));

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // QDialog would press an auto-default button on Enter; with this off, Enter in the pattern
        // field runs Button_AddClick once, through returnPressed below.
        b->setAutoDefault(false);
        b->resize(90, 25);
        return b;
    };
    Button_Add = button("Button_Add", QStringLiteral("Add"));
    Button_Remove = button("Button_Remove", QStringLiteral("Remove"));
    Button_Reset = button("Button_Reset", QStringLiteral("Reset to Defaults"));
    Button_Reset->resize(130, 25);
    Button_Cancel = button("Button_Cancel", QStringLiteral("Close"));

    setTabOrder(Edit_JunkPattern, Button_Add);
    setTabOrder(Button_Add, ListView_JunkList);
    setTabOrder(ListView_JunkList, Button_Remove);
    setTabOrder(Button_Remove, Button_Reset);
    setTabOrder(Button_Reset, Button_Cancel);

    using D = TQuillet_FormJunk;
    connect(ListView_JunkList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &D::UpdateButtons);
    connect(Edit_JunkPattern, &QLineEdit::textChanged, this, &D::UpdateButtons);
    connect(Edit_JunkPattern, &QLineEdit::returnPressed, this, &D::Button_AddClick);
    connect(Button_Add, &QPushButton::clicked, this, &D::Button_AddClick);
    connect(Button_Remove, &QPushButton::clicked, this, &D::Button_RemoveClick);
    connect(Button_Reset, &QPushButton::clicked, this, &D::Button_ResetClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &D::Button_CancelClick);
    UpdateButtons();
}

void TQuillet_FormJunk::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising;
    // reloading then would wipe a half-typed pattern.
    if (event->spontaneous())
        return;
    Edit_JunkPattern->clear();
    QStringList list;
    if (AppFrame != nullptr) {
        try {
            LoadJunkList(*AppFrame, list);
        } catch (const TStoreError& e) {
            Inform(this, windowTitle(), QString::fromStdString(e.what()), QMessageBox::Warning);
        }
    }
    ShowList(list);
    if (Language != nullptr)
        TranslateForm(*Language, this);
    FitTranslatedTexts(this);
    Edit_JunkPattern->setFocus();
}

void TQuillet_FormJunk::ShowList(const QStringList& list)
{
    {
        const TRepaintPause pause(ListView_JunkList);
        // Clearing first keeps the view from moving the current row to a neighbour while the rows
        // go.
        ListView_JunkList->selectionModel()->clear();
        FListModel->removeRows(0, FListModel->rowCount());
        for (const QString& pattern : list) {
            auto* item = new QStandardItem(pattern);
            // In-place editing would alter a row without passing through Change, leaving the file
            // behind.
            item->setEditable(false);
            FListModel->appendRow(item);
        }
    }
    StretchColumns(ListView_JunkList, KJunkColumns);
    UpdateButtons();
}

QStringList TQuillet_FormJunk::Patterns() const
{
    QStringList out;
    for (int row = 0; row < FListModel->rowCount(); ++row)
        out.append(FListModel->item(row)->text());
    return out;
}

void TQuillet_FormJunk::UpdateButtons()
{
    Button_Add->setEnabled(!Edit_JunkPattern->text().isEmpty());
    Button_Remove->setEnabled(ListView_JunkList->selectionModel()->hasSelection());
}

// `change` works on the list handed in by UpdateJunkList, not on the rows, so it must not rely on
// row numbers. After a failure the user gets one message, then the file is read again; if that
// fails too, the present rows are shown anew without a second message. A null AppFrame makes the
// call do nothing.
void TQuillet_FormJunk::Change(const std::function<void(QStringList&)>& change)
{
    if (AppFrame == nullptr)
        return;
    try {
        ShowList(UpdateJunkList(*AppFrame, change));
        return;
    } catch (const TStoreWaitGivenUp&) {
        Inform(this, windowTitle(), D_StoreLockGaveUp, QMessageBox::Warning);
    } catch (const TStoreError& e) {
        Inform(this, windowTitle(), QString::fromStdString(e.what()), QMessageBox::Warning);
    }
    QStringList list;
    try {
        LoadJunkList(*AppFrame, list);
    } catch (const TStoreError&) {
        list = Patterns(); // said already; the rows stay as they were
    }
    ShowList(list);
}

void TQuillet_FormJunk::Button_AddClick()
{
    const QString pattern = Edit_JunkPattern->text();
    // Enter reaches this handler even while the Add button is disabled, so the empty field is
    // tested again.
    if (pattern.isEmpty())
        return;
    // A non-empty answer means the pattern is refused; the text stays in the field so that it can
    // be corrected.
    if (!JunkPatternProblem(pattern).isEmpty()) {
        Inform(this, windowTitle(), D_JunkPatternRefused, QMessageBox::Warning);
        return;
    }
    Change([&pattern](QStringList& list) {
        // Tested against the stored list, so a pattern that another process has added meanwhile is
        // not doubled.
        if (!list.contains(pattern))
            list.append(pattern);
    });
    Edit_JunkPattern->clear();
}

void TQuillet_FormJunk::Button_RemoveClick()
{
    // The texts are taken, not the row numbers: the stored list may have other entries by the time
    // the change runs.
    QStringList removed;
    for (const QModelIndex& row : ListView_JunkList->selectionModel()->selectedRows())
        removed.append(FListModel->item(row.row())->text());
    if (removed.isEmpty() || !Confirm(this, windowTitle(), D_JunkRemoveSure))
        return;
    Change([&removed](QStringList& list) {
        // removeAll takes out repeated entries as well and does nothing for a pattern that is
        // already gone.
        for (const QString& pattern : std::as_const(removed))
            list.removeAll(pattern);
    });
}

void TQuillet_FormJunk::Button_ResetClick()
{
    if (!Confirm(this, windowTitle(), D_JunkResetSure))
        return;
    Change([](QStringList& list) { list = DefaultJunkList(); });
}

void TQuillet_FormJunk::Button_CancelClick()
{
    close();
}

void TQuillet_FormJunk::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TQuillet_FormJunk::FormResize()
{
    // The note and the new pattern follow the top and the sides, the list every side, Remove and
    // Reset the left and bottom, Close the right and bottom.
    const int w = width();
    const int h = height();
    // At the starting 425 by 376 the list is 393 wide and 231 high, so it ends at 329, above the
    // buttons at 343. At the minimum width of 360 Reset ends at 245 and Close begins at 253.
    Label_JunkNote->setGeometry(15, 8, w - 32, 50);
    Edit_JunkPattern->setGeometry(15, 64, w - 32 - 100, 25);
    Button_Add->move(w - 107, 64);
    ListView_JunkList->setGeometry(15, 98, w - 32, h - 145);
    Button_Remove->move(15, h - 33);
    Button_Reset->move(115, h - 33);
    Button_Cancel->move(w - 107, h - 33);
    StretchColumns(ListView_JunkList, KJunkColumns);
}
