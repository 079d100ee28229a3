// SPDX-License-Identifier: MIT
#include "forms/Unit_Restore.h"

#include "common/AppFrame_New.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "common/gui/PLanguageTranslate.h"
#include "controls/PImageProgress.h"
#include "controls/Skin.h"
#include "forms/ListLayout.h"
#include "forms/MessageBoxes.h"
#include "forms/StackedButtons.h"
#include "forms/TextFit.h"
#include "forms/WindowFont.h"
#include "worker/Unit_ScanThread.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <utility>

// Builds the restore dialog and keeps its list of points, its list of folders and its Delete and
// Restore buttons in step. Each showing opens the store and fills the point list; choosing a point
// reads the store again into FShownRecord and lists that point's folders. Delete and Restore stay
// enabled only while the same row is selected, current and shown, which CommandRow decides.
// FRestoring freezes that choice while a restore runs, and FAbortRequested, set by Stop or by
// closing, asks the restore to end. Closing drops the store, while the rows stay until the next
// showing replaces them.
TQuillet_FormRestore* Quillet_FormRestore = nullptr;
extern TLanguage* Language;

namespace {

constexpr int KDesignWidth = 494;
constexpr int KDesignHeight = 396;
// The restore points' list: one row per point, its section name.
constexpr TListColumn KPointColumns[] = {{"Creation Time", 0, true}};

// ImageList_Info: 0 a restore point (a clock face), 1 a folder.
QIcon InfoIcon(int index)
{
    // A new pixmap holds undefined pixels, so it is made transparent before anything is drawn on
    // it.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        p.setPen(QPen(QColor(40, 90, 160), 1.2));
        p.setBrush(QColor(235, 244, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // Both hands start at (8, 8), the centre of the circle: it begins at 1.5 and is 13 wide,
        // so its middle is 1.5 + 6.5 = 8.
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    } else {
        p.setPen(QPen(QColor(190, 140, 40), 1));
        p.setBrush(QColor(250, 210, 100));
        // The half-pixel corners let the one-pixel pen cover whole pixels: an edge at 1.5 fills
        // the column from 1 to 2 instead of smearing over two.
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    }
    return QIcon(pixmap);
}

} // namespace

TQuillet_FormRestore::TQuillet_FormRestore(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormRestore"));
    setWindowTitle(QStringLiteral("Restore"));
    setFont(WindowFont());
    // The widget is still hidden, so Qt holds the resize event back until the first show. By then
    // CreateControls has run, and resizeEvent finds every control it moves.
    resize(KDesignWidth, KDesignHeight);
    // Narrower, the Restore button would run into Delete and the progress bar into Stop.
    setMinimumSize(KDesignWidth - 150, KDesignHeight - 220);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SkinWindowColour(palette));
    setPalette(palette);
    setAutoFillBackground(true);
    CreateControls();
    FormCreate();
}

TQuillet_FormRestore::~TQuillet_FormRestore()
{
    // The children go after this body; no filtered event may reach a half-destroyed dialog.
    imgProgressBar_Restore->removeEventFilter(this);
    ListView_Restore->viewport()->removeEventFilter(this);
    ListView_Restore->removeEventFilter(this);
}

void TQuillet_FormRestore::CreateControls()
{
    FRestoreModel = new QStandardItemModel(0, static_cast<int>(std::size(KPointColumns)), this);
    FRestoreModel->setHorizontalHeaderLabels(ColumnTitles(KPointColumns));
    // The view must have its model before the connections further down: they attach to the view's
    // selection model, and setting another model later would replace that object and leave them
    // behind.
    ListView_Restore = NewReportList(this, "ListView_Restore", FRestoreModel);
    ListView_Restore->setGeometry(17, 16, 177, 329);
    ListView_Restore->setAccessibleName(QStringLiteral("Restore points"));

    FDetailsModel = new TRestoreFolderModel(this);
    FDetailsModel->SetFolderIcon(InfoIcon(1));
    ListView_Details = NewReportList(this, "ListView_Details", FDetailsModel);
    ListView_Details->setGeometry(208, 16, 273, 329);
    SetColumnWidths(ListView_Details, TRestoreFolderModel::KColumns);
    ListView_Details->setAccessibleName(QStringLiteral("Folders of the restore point"));
    ListView_Details->setTextElideMode(Qt::ElideMiddle); // both ends of a path say the most

    Button_Restroe_Delete = new QPushButton(QStringLiteral("Delete"), this);
    Button_Restroe_Delete->setObjectName(QStringLiteral("Button_Restroe_Delete"));
    Button_Restroe_Delete->setGeometry(17, 363, 90, 25);
    Button_Stop = new QPushButton(QStringLiteral("Stop"), this);
    Button_Stop->setObjectName(QStringLiteral("Button_Stop"));
    Button_Stop->setGeometry(287, 363, 90, 25);
    Button_Restroe_Restore = new QPushButton(QStringLiteral("Restore"), this);
    Button_Restroe_Restore->setObjectName(QStringLiteral("Button_Restroe_Restore"));
    Button_Restroe_Restore->setGeometry(287, 363, 90, 25);
    Button_Restroe_Cancel = new QPushButton(QStringLiteral("Close"), this);
    Button_Restroe_Cancel->setObjectName(QStringLiteral("Button_Restroe_Cancel"));
    Button_Restroe_Cancel->setGeometry(391, 363, 90, 25);
    // QDialog makes its push buttons auto-default, so Enter pressed in a list could press one of
    // them. With this off, Enter there starts neither a deletion nor a restore.
    for (QPushButton* button :
         {Button_Restroe_Delete, Button_Stop, Button_Restroe_Restore, Button_Restroe_Cancel})
        button->setAutoDefault(false);
    Button_Stop->hide(); // Restore, made after it, is in front

    imgProgressBar_Restore = new TImageProgress(this);
    imgProgressBar_Restore->setObjectName(QStringLiteral("imgProgressBar_Restore"));
    imgProgressBar_Restore->setGeometry(17, 367, 256, 17);
    AddProgressPieces(imgProgressBar_Restore, 495);
    imgProgressBar_Restore->SetMin(0);
    imgProgressBar_Restore->SetMax(100);
    imgProgressBar_Restore->setVisible(false);
    imgProgressBar_Restore->setAccessibleName(QStringLiteral("Restore progress"));
    imgProgressBar_Restore->installEventFilter(this);

    setTabOrder(ListView_Details, ListView_Restore);
    setTabOrder(ListView_Restore, Button_Restroe_Restore);
    setTabOrder(Button_Restroe_Restore, Button_Restroe_Delete);
    setTabOrder(Button_Restroe_Delete, Button_Restroe_Cancel);
    setTabOrder(Button_Restroe_Cancel, Button_Stop);

    using R = TQuillet_FormRestore;
    connect(ListView_Restore, &QAbstractItemView::clicked, this, &R::ListView_RestoreClick);
    // Keys, Page keys, a typed letter and the first focus move only the current row: the
    // folders shown follow it, so that no command acts on a point the user was not shown.
    connect(ListView_Restore->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &R::ListView_RestoreCurrentChanged);
    // The selection can change while the current row stays, as when Ctrl+click deselects it, so
    // this signal is needed beside currentRowChanged to switch the commands off.
    connect(ListView_Restore->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &R::UpdateCommands);
    // A click on an empty area emits no clicked(): the release there runs the handler too.
    ListView_Restore->viewport()->installEventFilter(this);
    ListView_Restore->installEventFilter(this); // the Delete key
    connect(Button_Restroe_Delete, &QPushButton::clicked, this, &R::Button_Restroe_DeleteClick);
    connect(Button_Restroe_Restore, &QPushButton::clicked, this, &R::Button_Restroe_RestoreClick);
    connect(Button_Stop, &QPushButton::clicked, this, &R::Button_StopClick);
    connect(Button_Restroe_Cancel, &QPushButton::clicked, this, &R::Button_Restroe_CancelClick);
}

void TQuillet_FormRestore::FormCreate()
{
    // Anchoring is done by resizeEvent from the design size; the bar follows left, right, bottom.
    imgProgressBar_RestoreResize();
}

// Handles events of the progress bar, the point list and that list's viewport. Only a plain Delete
// key is consumed; the other events go on to their widget after any handling here.
bool TQuillet_FormRestore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgProgressBar_Restore && event->type() == QEvent::Resize)
        imgProgressBar_RestoreResize();
    // The filter sees the release before the view does. The zero timer runs the handler once the
    // view has dealt with the click, so SelectedRow reads the settled selection.
    if (watched == ListView_Restore->viewport() && event->type() == QEvent::MouseButtonRelease &&
        !ListView_Restore->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint())
             .isValid())
        QTimer::singleShot(0, this, &TQuillet_FormRestore::ListView_RestoreClick);
    if (watched == ListView_Restore && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // The key obeys the button's state, so it cannot delete when CommandRow names no row or
        // while a restore has the commands off.
        if (Button_Restroe_Delete->isEnabled())
            Button_Restroe_DeleteClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TQuillet_FormRestore::imgProgressBar_RestoreResize()
{
    // At the design width of 256 the background becomes 256 - 12 = 244 wide. The item is looked up
    // each time and skipped when there is none.
    if (TImageItem* background = imgProgressBar_Restore->Items()->GetImageItem(0))
        background->SetWidth(imgProgressBar_Restore->width() - 12);
}

void TQuillet_FormRestore::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Offsets from the design size, negative when the dialog is smaller. At 594 x 446, dx is 100
    // and dy is 50: the folder list becomes 373 x 379 and Close moves to (491, 413), while the
    // point list grows only in height. At the minimum width dx is -150, which puts Restore at 137,
    // clear of Delete's right edge at 107.
    const int dx = width() - KDesignWidth;
    const int dy = height() - KDesignHeight;
    ListView_Restore->setGeometry(17, 16, 177, 329 + dy);
    ListView_Details->setGeometry(208, 16, 273 + dx, 329 + dy);
    Button_Restroe_Delete->move(17, 363 + dy);
    Button_Restroe_Restore->move(287 + dx, 363 + dy);
    Button_Stop->move(287 + dx, 363 + dy);
    Button_Restroe_Cancel->move(391 + dx, 363 + dy);
    // Outside a restore the bar is hidden, and Qt delivers a hidden widget's resize event when it
    // is next shown. The event filter then fits the background to the new width.
    imgProgressBar_Restore->setGeometry(17, 367 + dy, 256 + dx, 17);
    FormResize();
}

void TQuillet_FormRestore::FormResize()
{
    StretchColumns(ListView_Restore, KPointColumns);
    StretchColumns(ListView_Details, TRestoreFolderModel::KColumns);
}

void TQuillet_FormRestore::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window
    // returns. Reloading then would throw away the user's chosen point in the middle of a showing.
    if (!event->spontaneous())
        FormShow();
}

void TQuillet_FormRestore::FormShow()
{
    // Clearing FClosed arms FormClose for this showing, and clearing FAbortRequested drops the
    // stop request that the previous close left set.
    FClosed = false;
    FAbortRequested = false;
    FRestoreFile.reset();
    if (AppFrame != nullptr)
        FRestoreFile = std::make_unique<TIniFile>(RestoreFilePath(*AppFrame));
    FRestorePoints.clear();
    // With no AppFrame there is no store, and the dialog opens with an empty list.
    if (FRestoreFile) {
        for (const TRestorePoint& point : ReadRestorePoints(FRestoreFile->FileName()))
            FRestorePoints.append(point.FName);
    }
    {
        const TRepaintPause pause(ListView_Restore);
        FRestoreModel->removeRows(0, FRestoreModel->rowCount());
        const QIcon icon = InfoIcon(0);
        for (const QString& name : std::as_const(FRestorePoints)) {
            auto* item = new QStandardItem(icon, name);
            item->setEditable(false);
            FRestoreModel->appendRow(item);
        }
    }
    // No point is chosen yet, so the folders and the shown index are emptied and the commands
    // start disabled. Choosing a row enables them through UpdateCommands.
    FDetailsModel->Clear();
    FShownPoint = QPersistentModelIndex();
    SetCommandsEnabled(false);
    // Every showing starts at the first control of the tab order, not at the one the last
    // showing ended on, so the keyboard finds the same way each time.
    ListView_Details->setFocus(Qt::OtherFocusReason);
    FormResize();
    if (Language != nullptr)
        TranslateForm(*Language, this);
    // Comes after the translation so that it works on the texts that will be displayed.
    FitTranslatedTexts(this);
}

// The Close button, Escape and the title bar's close button all end here through reject, so the
// clean-up runs before the dialog hides whichever way it is dismissed.
void TQuillet_FormRestore::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TQuillet_FormRestore::FormClose()
{
    // FClosed starts as true, so a close before the first showing, or a second one, does nothing.
    if (FClosed)
        return;
    FClosed = true;
    // A restore may still be running in its wait loop. It polls this flag, ends early and then
    // skips the reporting and erasing that follow a finished job.
    FAbortRequested = true;
    FRestoreFile.reset();
    FRestorePoints.clear();
}

int TQuillet_FormRestore::SelectedRow() const
{
    const QModelIndexList rows = ListView_Restore->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Selection, current row and shown point can differ for a moment or after a deselection. If row 3
// is selected while FShownPoint is still on row 2, the result is -1 and nothing can be deleted or
// restored. FShownPoint is persistent, so it follows its row when others are removed and turns
// invalid when its own row goes.
int TQuillet_FormRestore::CommandRow() const
{
    const int row = SelectedRow();
    if (FErasing || row < 0 || !FShownPoint.isValid() || FShownPoint.row() != row ||
        ListView_Restore->currentIndex().row() != row)
        return -1;
    return row;
}

void TQuillet_FormRestore::SetCommandsEnabled(bool enabled)
{
    Button_Restroe_Delete->setEnabled(enabled);
    Button_Restroe_Restore->setEnabled(enabled);
}

void TQuillet_FormRestore::UpdateCommands()
{
    // During a restore the buttons belong to the restore step, which calls this again once
    // FRestoring is cleared.
    if (!FRestoring)
        SetCommandsEnabled(CommandRow() >= 0);
}

QString TQuillet_FormRestore::ShownPoint() const
{
    return FShownPoint.isValid() ? FShownPoint.data().toString() : QString();
}

// `row` must exist in the model, since its item is used unchecked; the callers pass the selected
// or the current row.
void TQuillet_FormRestore::ShowPointOfRow(int row, bool reread)
{
    const QModelIndex index = FRestoreModel->index(row, 0);
    if (!reread && FShownPoint == index)
        return;
    const TRepaintPause pause(ListView_Details);
    FDetailsModel->Clear();
    ShowRestorePointFolders(FRestoreModel->item(row)->text());
    // Set only after the folders are listed, so CommandRow does not accept the row before its
    // contents are in place.
    FShownPoint = index;
}

// Takes the row from the selection, not from the click, because a click on an empty area arrives
// here too. A click rereads the store even for the point already shown. With nothing selected the
// old folders stay listed, but the commands go off.
void TQuillet_FormRestore::ListView_RestoreClick()
{
    if (FRestoring)
        return;
    const int row = SelectedRow();
    if (row >= 0)
        ShowPointOfRow(row, true);
    UpdateCommands();
}

void TQuillet_FormRestore::ListView_RestoreCurrentChanged(const QModelIndex& current)
{
    if (FRestoring || !current.isValid())
        return;
    // The first focus makes a row current without selecting it: the point shown is selected
    // too, so that it reads as the chosen one.
    QItemSelectionModel* selection = ListView_Restore->selectionModel();
    // Selecting emits selectionChanged, which runs UpdateCommands while FShownPoint still names
    // the previous row, so the commands go off briefly. The two calls below show the new point and
    // then enable them again.
    if (!selection->isRowSelected(current.row(), current.parent()))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowPointOfRow(current.row(), false);
    UpdateCommands();
}

void TQuillet_FormRestore::ShowRestorePointFolders(const QString& section)
{
    // Emptied first, so a closed store or a point that has since left the file gives an empty
    // folder list, not the previous point's. The restore step later takes the point's name and
    // junk records from here.
    FShownRecord = {};
    if (FRestoreFile) {
        // Point names are looked up as the store erases them: ignoring case, the first one.
        const QString wanted = section.toCaseFolded();
        for (TRestorePoint& point : ReadRestorePoints(FRestoreFile->FileName())) {
            // If the file holds "Daily" and then "DAILY", choosing either row lists the folders of
            // "Daily", the first match.
            if (point.FName.toCaseFolded() == wanted) {
                FShownRecord = std::move(point);
                break;
            }
        }
    }
    FDetailsModel->SetFolders(FShownRecord.FFolders);
    FormResize();
}

void TQuillet_FormRestore::Button_StopClick()
{
    if (!FRestoring)
        return; // a stop with no restore running must not cut the next one short
    // Only a request: the restore polls it and keeps the dialog locked until the worker has ended.
    // The restore clears the flag when it finishes, not when it starts.
    FAbortRequested = true;
}

void TQuillet_FormRestore::Button_Restroe_CancelClick()
{
    reject();
}
