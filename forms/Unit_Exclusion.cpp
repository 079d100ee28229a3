// SPDX-License-Identifier: MIT
#include "forms/Unit_Exclusion.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/StoreError.h"
#include "common/gui/PLanguageTranslate.h"
#include "controls/Skin.h"
#include "forms/ListColumns.h"
#include "forms/ListLayout.h"
#include "forms/MessageBoxes.h"
#include "forms/TextFit.h"
#include "forms/Unit_Main.h"
#include "forms/WindowFont.h"
#include "worker/ScanRoot.h"

#include <QFileDialog>

#include <QColor>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTreeView>

// Runs the dialog that edits the main window's list of excluded folders. Each showing fills the
// table from that list, and closing writes the rows back to it, so the table is the working copy
// in between. Add does not wait for the close: it writes the entry to the exclusion store first
// and then adds the row. FAdded remembers the entries written during the current showing, and
// deleting a row takes its entry out of the store again if it is one of them.
TQuillet_FormExclusion* Quillet_FormExclusion = nullptr;
extern TLanguage* Language;

namespace {

// The excluded folders: an entry's caption (EntryCaption) with the row image, then the entry.
constexpr TListColumn KExclusionColumns[] = {{"Folder Name", 150}, {"Path", 0, true}};

// The row image: a small yellow folder.
QIcon FolderIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(236, 196, 92);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    // The tab is drawn first, so that the body covers its lower part. The half-pixel coordinates
    // put the 1 pixel pen on pixel centres, which keeps the straight edges sharp.
    p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
    return QIcon(pixmap);
}

} // namespace

TQuillet_FormExclusion::TQuillet_FormExclusion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormExclusion"));
    setWindowTitle(QStringLiteral("Excluded Folders"));
    setFont(WindowFont());
    resize(425, 376);
    setMinimumSize(420, 150); // below this Delete runs into Add
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SkinWindowColour(palette));
    setPalette(palette);
    setAutoFillBackground(true);
    ImageList_Info = FolderIcon();
    CreateControls();
    // Qt holds back the resize event of a window that is not shown yet, so the first placing is
    // done here. It needs the controls and must follow CreateControls().
    FormResize();
}

void TQuillet_FormExclusion::CreateControls()
{
    FListModel = new QStandardItemModel(0, static_cast<int>(std::size(KExclusionColumns)), this);
    FListModel->setHorizontalHeaderLabels(ColumnTitles(KExclusionColumns));

    ListView_ExclusionList = NewReportList(this, "ListView_ExclusionList", FListModel);
    SetColumnWidths(ListView_ExclusionList, KExclusionColumns);
    ListView_ExclusionList->setAccessibleName(QStringLiteral("Excluded folders"));

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the list
        // would then press one of them.
        b->setAutoDefault(false);
        b->resize(90, 25);
        return b;
    };
    Button_Add = button("Button_Add", QStringLiteral("Add…"));
    Button_Clear = button("Button_Clear", QStringLiteral("Clear"));
    Button_Delete = button("Button_Delete", QStringLiteral("Delete"));
    Button_Delete->setEnabled(false);
    Button_Cancel = button("Button_Cancel", QStringLiteral("Close"));

    setTabOrder(ListView_ExclusionList, Button_Add);
    setTabOrder(Button_Add, Button_Delete);
    setTabOrder(Button_Delete, Button_Cancel);
    setTabOrder(Button_Cancel, Button_Clear);

    using D = TQuillet_FormExclusion;
    connect(ListView_ExclusionList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &D::ListView_ExclusionListSelectItem);
    connect(Button_Add, &QPushButton::clicked, this, &D::Button_AddClick);
    connect(Button_Clear, &QPushButton::clicked, this, &D::Button_ClearClick);
    connect(Button_Delete, &QPushButton::clicked, this, &D::Button_DeleteClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &D::Button_CancelClick);
}

QString TQuillet_FormExclusion::EntryCaption(const QString& entry)
{
    // "/data/old/Music" gives "Music". Without a slash lastIndexOf() returns -1 and the whole
    // entry is the caption; for "/" alone the caption is empty.
    return entry.mid(entry.lastIndexOf(u'/') + 1);
}

void TQuillet_FormExclusion::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // Refilling then would drop the rows' unsaved changes and forget what was added.
    if (!event->spontaneous())
        FormShow();
}

void TQuillet_FormExclusion::FormShow()
{
    FAdded.clear();
    {
        const TRepaintPause pause(ListView_ExclusionList);
        // removeRows() keeps the column titles, which QStandardItemModel::clear() would drop as
        // well.
        FListModel->removeRows(0, FListModel->rowCount());
        if (Quillet_FormMain != nullptr) {
            for (const QString& entry : Quillet_FormMain->FExclusionList) {
                auto* name = new QStandardItem(ImageList_Info, EntryCaption(entry));
                auto* path = new QStandardItem(entry);
                name->setEditable(false);
                path->setEditable(false);
                FListModel->appendRow({name, path});
            }
        }
    }
    StretchColumns(ListView_ExclusionList, KExclusionColumns);
    Button_Clear->setEnabled(FListModel->rowCount() > 0);
    if (Language != nullptr)
        TranslateForm(*Language, this);
    // Must follow the translation, which sets the texts to be measured. At the design width Add
    // can grow from 90 to 97 pixels: it starts at 111, Delete at 214, and 6 stay free.
    FitTranslatedTexts(this);
}

void TQuillet_FormExclusion::done(int result)
{
    // Closing, accepting and rejecting a shown dialog all come through done(), so the rows are
    // written back whichever way it ends. This goes first, so that whoever waits for the dialog's
    // end finds the new list.
    FormClose();
    QDialog::done(result);
}

void TQuillet_FormExclusion::FormClose()
{
    if (Quillet_FormMain == nullptr)
        return;
    QStringList& list = Quillet_FormMain->FExclusionList;
    list.clear();
    for (int row = 0; row < FListModel->rowCount(); ++row)
        list.append(FListModel->item(row, 1)->text());
}

void TQuillet_FormExclusion::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TQuillet_FormExclusion::FormResize()
{
    // Anchors of the design (client 425 by 376): the list follows every side, Clear the left
    // and bottom, Delete and Close the right and bottom.
    const int w = width();
    const int h = height();
    ListView_ExclusionList->setGeometry(15, 16, w - 32, h - 63);
    Button_Clear->move(15, h - 33);
    Button_Add->move(15 + 90 + 6, h - 33);
    // At the design width of 425 Delete starts at 214 and Close ends at 408, level with the list's
    // right edge. At the minimum of 420 Delete starts at 209, 8 pixels after Add's untranslated
    // width ends.
    Button_Delete->move(w - 211, h - 33);
    Button_Cancel->move(w - 107, h - 33);
    StretchColumns(ListView_ExclusionList, KExclusionColumns);
}

void TQuillet_FormExclusion::ListView_ExclusionListSelectItem()
{
    Button_Delete->setEnabled(ListView_ExclusionList->selectionModel()->hasSelection());
}

void TQuillet_FormExclusion::Button_DeleteClick()
{
    if (!Confirm(this, windowTitle(), D_DeleteSure))
        return;
    // Read only after the question is answered, so that the row deleted is the one selected then.
    QItemSelectionModel* selection = ListView_ExclusionList->selectionModel();
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return;
    UnwriteAdded({FListModel->item(rows.first().row(), 1)->text()});
    // Cleared first, the list has no current row to hand on to a neighbour the user never
    // chose; Delete goes off with the selection until a row is chosen again.
    selection->clear();
    FListModel->removeRow(rows.first().row());
}

void TQuillet_FormExclusion::Button_ClearClick()
{
    if (!Confirm(this, windowTitle(), D_ClearAllSure))
        return;
    UnwriteAdded(FAdded);
    const TRepaintPause pause(ListView_ExclusionList);
    FListModel->removeRows(0, FListModel->rowCount());
    Button_Clear->setEnabled(false);
}

void TQuillet_FormExclusion::Button_CancelClick()
{
    // Ends in done() like the other ways out, so despite the button's name the changes are kept.
    close();
}

std::function<QString(QWidget*)>& TQuillet_FormExclusion::FolderPicker()
{
    // One picker serves all instances and lives until the program ends. It is returned by
    // reference, so a caller can put another function in its place; an empty result means that
    // nothing was chosen.
    static std::function<QString(QWidget*)> picker = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, QString(), QString());
    };
    return picker;
}

void TQuillet_FormExclusion::Button_AddClick()
{
    const QString chosen = FolderPicker()(this);
    if (chosen.isEmpty() || AppFrame == nullptr)
        return;
    // Scans start from real paths, so an entry made through a link would match nothing.
    const QString entry = RealScanRoot(chosen);
    if (CheckScanRoot(entry) == TScanRootVerdict::NotHeldExactly) {
        Inform(this, windowTitle(), D_ScanFolderNotHeld + QStringLiteral("\n\n") + entry,
               QMessageBox::Warning);
        return;
    }
    // Written now, under the file's lock: entries another process added stay, and waiting
    // for its lock shows the store's wait note. A failed write reaches the handler of
    // unexpected errors with no row added.
    try {
        UpdateExclusionList(*AppFrame, [&entry](QStringList& list) { list.append(entry); });
    } catch (const TStoreWaitGivenUp&) {
        if (isVisible())
            Inform(this, windowTitle(), D_StoreLockGaveUp, QMessageBox::Warning);
        return;
    }
    if (!isVisible())
        return; // closed while it waited: the next showing reads the file afresh
    // Noted only once the write has succeeded, since UnwriteAdded() takes FAdded as the list of
    // what this showing put into the store.
    FAdded.append(entry);
    auto* name = new QStandardItem(ImageList_Info, EntryCaption(entry));
    auto* path = new QStandardItem(entry);
    name->setEditable(false);
    path->setEditable(false);
    FListModel->appendRow({name, path});
    Button_Clear->setEnabled(true);
}

void TQuillet_FormExclusion::UnwriteAdded(const QStringList& entries)
{
    QStringList written;
    // Entries from before this showing are not in FAdded and are skipped; if none is left, the
    // store is not touched. removeOne() takes a single copy, so of an entry added twice one stays
    // noted.
    for (const QString& entry : entries)
        if (FAdded.removeOne(entry))
            written.append(entry);
    if (written.isEmpty() || AppFrame == nullptr)
        return;
    try {
        // The last copies: Add appended them.
        UpdateExclusionList(*AppFrame, [&written](QStringList& list) {
            // If the store holds A, B, A and the second A was added here, index 2 goes and the
            // older A stays. An entry that is no longer there gives -1 and is passed over.
            for (const QString& entry : std::as_const(written))
                if (const qsizetype at = list.lastIndexOf(entry); at >= 0)
                    list.removeAt(at);
        });
    } catch (const TStoreWaitGivenUp&) {
        if (isVisible())
            Inform(this, windowTitle(), D_StoreLockGaveUp, QMessageBox::Warning);
    }
}
