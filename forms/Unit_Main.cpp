// SPDX-License-Identifier: MIT
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/ScanResultRows.h"
#include "common/StoreError.h"
#include "common/gui/LanguageCatalogue.h"
#include "common/gui/PLanguageTranslate.h"
#include "controls/ImageLists.h"
#include "controls/Skin.h"
#include "controls/StatusBarPanels.h"
#include "forms/ListLayout.h"
#include "forms/MessageBoxes.h"
#include "forms/ResultListModel.h"
#include "forms/Unit_ScanWizard.h"
#include "forms/WindowFont.h"
#include "forms/WindowPlacement.h"
#include "worker/Unit_ScanThread.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// Drives the program from start to close. The constructor builds the controls, then the shared
// objects and the worker; the first show loads the language, and the first activation queues
// FormActivate, which runs the scan command. Scan results reach the list through AddScanResults,
// and the handlers connected in CreateControls then keep ticks, selection, commands and status bar
// in step. FormClose takes the shared objects down, so the deferred activation and the scan
// command test AppFrame for null first.
TQuillet_FormMain* Quillet_FormMain = nullptr;

namespace {

constexpr int KClientWidth = 745;
constexpr int KClientHeight = 512;
constexpr int KBlanks = 5; // room for the check-all box, at least

} // namespace

TQuillet_FormMain::TQuillet_FormMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Quillet_FormMain"));
    setWindowTitle(QStringLiteral("Corvana Quillet"));
    setWindowIcon(ProgramIcon());
    setFont(WindowFont());
    resize(KClientWidth, KClientHeight);
    CreateControls();
    CreateCommands();
    ApplyOffice2007BlueSkin(this);
    FormCreate();
}

TQuillet_FormMain::~TQuillet_FormMain()
{
    FormClose(); // a window destroyed without being closed still lets its worker go
    if (Quillet_FormMain == this)
        Quillet_FormMain = nullptr;
}

void TQuillet_FormMain::CreateControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel_Main"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    FListModel = new TResultListModel(this);
    FListModel->SetRowIcon(ImageList_Tool(6));
    ListView_Main = NewReportList(central, "ListView_Main", FListModel);
    ListView_Main->setAllColumnsShowFocus(true);
    ListView_Main->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView_Main->setIconSize(QSize(16, 16));
    ListView_Main->header()->setSectionsClickable(true);
    SetColumnWidths(ListView_Main, KResultListColumns);
    ListView_Main->setAccessibleName(QStringLiteral("Empty folders"));
    layout->addWidget(ListView_Main);

    CheckBox_CheckAll = new QCheckBox(central);
    CheckBox_CheckAll->setObjectName(QStringLiteral("CheckBox_CheckAll"));
    CheckBox_CheckAll->move(7, 0);
    CheckBox_CheckAll->setAccessibleName(QStringLiteral("Tick all folders"));
    // The box lies over the list's header and is outside the layout, so it must be raised above
    // its sibling to be seen and clicked.
    CheckBox_CheckAll->raise();

    Label_Listview_Caption = new QLabel(QStringLiteral("Folder Name"), central);
    Label_Listview_Caption->setObjectName(QStringLiteral("Label_Listview_Caption"));
    Label_Listview_Caption->hide(); // holds the translatable column title, never seen
    setCentralWidget(central);

    dxStatusBar_Main = new TdxStatusBar(this);
    dxStatusBar_Main->setObjectName(QStringLiteral("dxStatusBar_Main"));
    dxStatusBar_Main->AddPanel(QString(), 0, 1); // paths and outcomes, as wide as the bar
    setStatusBar(dxStatusBar_Main);

    connect(FListModel, &TResultListModel::RowChecked, this,
            &TQuillet_FormMain::ListView_MainItemChecked);
    connect(ListView_Main->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TQuillet_FormMain::ListView_MainSelectItem);
    connect(CheckBox_CheckAll, &QCheckBox::toggled, this,
            &TQuillet_FormMain::CheckBox_CheckAllClick);
    connect(ListView_Main->header(), &QHeaderView::sectionClicked, this,
            &TQuillet_FormMain::ListView_MainColumnClick);
    // The position is in viewport coordinates, hence the mapping. PopupMenu_Tree is read when the
    // user asks for the menu, so it may still be null while this connection is made.
    connect(ListView_Main, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu_Tree->popup(ListView_Main->viewport()->mapToGlobal(pos));
    });
}

QAction* TQuillet_FormMain::Command(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TQuillet_FormMain::FormCreate()
{
    AppFrame = new TAppFrame;
    AppFrame->CreateStartupFolders();
    WorkerThread = new TQuilletThread;
    WorkerThread->Initialize();
    WorkerThread->start();
    FBulkChecking = false;
    FExclusionList.clear();
    for (bool& descending : FSortDescending)
        descending = false;
    FSortColumn = 0;
}

void TQuillet_FormMain::FormShow()
{
    StretchColumns(ListView_Main, KResultListColumns);
    // The language has to be selected before messages, catalogues and form texts are drawn from
    // it. The header title is set last because it is built from Label_Listview_Caption, whose text
    // the translation may change.
    Language = new TLanguage(QStringLiteral("Scanner"),
                             LanguageFolder(QCoreApplication::applicationDirPath()));
    Language->SelectLanguage(ReadSuiteLanguage());
    LoadMessages(*Language);
    InstallLanguageCatalogues(*Language);
    TranslateForm(*Language, this);
    PlaceCheckAllBox(CheckBox_CheckAll, ListView_Main);
    FCheckAllRoom = CheckAllRoom(CheckBox_CheckAll, ListView_Main, KBlanks);
    FListModel->setHeaderData(KResultTickColumn, Qt::Horizontal,
                              FCheckAllRoom + Label_Listview_Caption->text(), Qt::DisplayRole);
}

void TQuillet_FormMain::FormActivate()
{
    FActivationDone = true;
    if (isVisible() && AppFrame != nullptr) // not when the window closed right after showing
        dxBarButton_File_ScanClick();
}

void TQuillet_FormMain::FormResize()
{
    StretchColumns(ListView_Main, KResultListColumns);
}

void TQuillet_FormMain::FormClose()
{
    // Both closeEvent and the destructor come here; the flag makes the second call do nothing, so
    // the worker is not signalled twice.
    if (FClosed)
        return;
    FClosed = true;
    // The worker is told to stop, never waited for. Waking it takes a lock, which can throw;
    // that must not keep the rest from running or the window from closing.
    try {
        if (WorkerThread != nullptr) {
            WorkerThread->StopScan();
            WorkerThread->StopDelete();
            WorkerThread->FreeOnTerminate = true;
            WorkerThread->Terminate();
        }
    } catch (...) {
    }
    FExclusionList.clear();
    delete AppFrame;
    // Null tells a still queued FormActivate, and a later scan command, that the window has
    // closed.
    AppFrame = nullptr;
    delete Language;
    Language = nullptr;
}

void TQuillet_FormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later shows, such as a restore, must not centre the window again or create a second
    // Language.
    if (FShown)
        return;
    FShown = true;
    if (QScreen* screen = this->screen())
        CentreWindow(this, screen->availableGeometry());
    FormShow();
}

void TQuillet_FormMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only the very first activation opens the scan wizard: focus coming back from a dialog,
    // a message box or another program must not open it again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FShown && !FActivated) {
        FActivated = true;
        // The zero timer lets this event finish before the wizard's modal loop starts. With the
        // window as its receiver, it is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, &TQuillet_FormMain::FormActivate);
    }
}

void TQuillet_FormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TQuillet_FormMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TQuillet_FormMain::ShowInstance()
{
    // show() alone leaves a minimised window minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TQuillet_FormMain::CenterDialog(QWidget* dialog) const
{
    CentreWindow(dialog, [this] { return WindowFrame(this); });
}

// The scan command: the exclusion list is loaded before the wizard opens, so every scan uses
// the list as stored. A list that cannot be read opens no wizard: a scan without it would
// offer the very folders the user excluded.
void TQuillet_FormMain::dxBarButton_File_ScanClick()
{
    if (AppFrame == nullptr || !LoadExclusionListOrSay())
        return;
    RunScanWizard();
    // Brings the box in line with the rows, silently. If three ticked rows gained two unticked
    // ones, the box is now clear, the next line changes nothing and the three keep their ticks; if
    // all rows are still ticked, the next line unticks them.
    ListView_MainItemChecked();
    CheckBox_CheckAll->setChecked(false); // unticks every row when the box was ticked
}

bool TQuillet_FormMain::LoadExclusionListOrSay()
{
    try {
        LoadExclusionList(*AppFrame, FExclusionList);
        return true;
    } catch (const TStoreError& e) {
        Inform(this, windowTitle(),
               D_ExclusionListUnreadable + u'\n' + QString::fromStdString(e.what()),
               QMessageBox::Warning);
        return false;
    }
}

// exec() blocks until the wizard closes, so the start folders are queued before it and the title
// is counted after it.
void TQuillet_FormMain::RunScanWizard()
{
    if (Quillet_FormScanWizard != nullptr) {
        CenterDialog(Quillet_FormScanWizard);
        QueueStartFolder();
        Quillet_FormScanWizard->exec();
    }
    UpdateListCaption();
}

void TQuillet_FormMain::dxBarButton_File_ExitClick()
{
    close();
}

// For 12 rows holding 3 junk files the title ends in (D_Total:12, D_JunkTotal:3), with the texts
// of those two messages in place of their names. The junk part is left out at 0, the whole bracket
// for an empty list. FCheckAllRoom stays in front so that the text clears the check-all box.
void TQuillet_FormMain::UpdateListCaption()
{
    QString title = FCheckAllRoom + Label_Listview_Caption->text();
    if (FListModel->rowCount() > 0) {
        qsizetype junk = 0;
        for (const TScanResultRow& row : FListModel->Rows())
            junk += row.JunkCount();
        title += u'(' + D_Total + u':' + QString::number(FListModel->rowCount());
        if (junk > 0)
            title += QStringLiteral(", ") + D_JunkTotal + u':' + QString::number(junk);
        title += u')';
    }
    FListModel->setHeaderData(KResultTickColumn, Qt::Horizontal, title, Qt::DisplayRole);
}

// Rows are gathered in `added` and reach the model in one step, so `progress` runs while the list
// still shows what it had before. A stop, even one answered after the last row, discards them and
// clears the list. An empty `progress` cannot stop the run, and an empty `found` counts as run to
// the end.
bool TQuillet_FormMain::AddScanResults(
    const std::vector<TFoundFolder>& found,
    const std::function<bool(int, int, const QString&)>& progress)
{
    std::vector<TScanResultRow> rows = BuildScanResultRows(found);
    std::vector<TScanResultRow> added;
    added.reserve(rows.size());
    const int total = static_cast<int>(rows.size());
    bool stopped = false;
    for (int i = 0; i < total && !stopped; ++i) {
        added.push_back(std::move(rows[static_cast<std::size_t>(i)]));
        // The path is read from `added`, as the entry in `rows` has been moved from.
        stopped = progress && !progress(i + 1, total, added.back().FPath);
    }
    ListView_Main->setUpdatesEnabled(false);
    if (stopped)
        FListModel->Clear();
    else
        FListModel->AppendRows(std::move(added));
    ListView_Main->setUpdatesEnabled(true);
    return !stopped;
}

// Traced from the start, with all columns ascending: a click on column 1 flips column 0 and sorts
// column 1 ascending; a second click on 1 flips 1 and sorts it descending; a click on 0 then flips
// 1 back and sorts 0 descending, by the flip of the first click.
void TQuillet_FormMain::ListView_MainColumnClick(int column)
{
    // The direction flipped is the one of the column sorted before this click.
    FSortDescending[FSortColumn] = !FSortDescending[FSortColumn];
    FSortColumn = column;
    FListModel->Sort([this](const TResultListModel::TRow& a, const TResultListModel::TRow& b) {
        return ListView_MainCompare(a, b) < 0;
    });
}

int TQuillet_FormMain::ListView_MainCompare(const TResultListModel::TRow& a,
                                            const TResultListModel::TRow& b) const
{
    // Negating keeps 0 as 0, so equal rows compare as not less in both directions, which a sort
    // predicate needs. FSortColumn is used unchecked and must name an existing column.
    const int result = KResultColumns[FSortColumn].FCompare(a, b);
    return FSortDescending[FSortColumn] ? -result : result;
}

void TQuillet_FormMain::ListView_MainItemChecked()
{
    // CheckBox_CheckAllClick sets this while it changes all rows, and updates the commands itself
    // at the end; otherwise each row's signal would search the list again.
    if (FBulkChecking)
        return;
    bool someUnticked = false;
    for (const TResultListModel::TRow& row : FListModel->Rows()) {
        if (!row.FChecked) {
            someUnticked = true;
            break;
        }
    }
    // An empty list counts as not ticked: five of five rows tick the box, four of five or none of
    // none clear it.
    const bool allTicked = FListModel->rowCount() > 0 && !someUnticked;
    if (CheckBox_CheckAll->isChecked() != allTicked) {
        const QSignalBlocker quiet(CheckBox_CheckAll); // following the rows is no click
        CheckBox_CheckAll->setChecked(allTicked);
    }
    UpdateCommands();
}

// Runs on toggled, so a change made by code counts as well unless signals are blocked; the scan
// command relies on that to untick the rows.
void TQuillet_FormMain::CheckBox_CheckAllClick()
{
    FBulkChecking = true;
    const bool checked = CheckBox_CheckAll->isChecked();
    ListView_Main->setUpdatesEnabled(false);
    FListModel->SetAllChecked(checked);
    ListView_Main->setUpdatesEnabled(true);
    FBulkChecking = false;
    UpdateCommands();
}

void TQuillet_FormMain::RemoveListRows(
    const std::function<bool(const TResultListModel::TRow&)>& remove)
{
    QItemSelectionModel* selection = ListView_Main->selectionModel();
    const auto& rows = FListModel->Rows();
    // `rows` refers to the model's own rows, so this test belongs before RemoveRowsWhere. An
    // invalid index, as when no row is current, counts as staying.
    const auto goes = [&](const QModelIndex& index) {
        return index.isValid() && remove(rows[static_cast<std::size_t>(index.row())]);
    };
    bool chosenGoes = goes(selection->currentIndex());
    for (const QModelIndex& index : selection->selectedRows())
        chosenGoes = chosenGoes || goes(index);
    // The view would otherwise make a neighbour of a removed current row current and selected.
    if (chosenGoes)
        selection->clear();
    FListModel->RemoveRowsWhere(remove);
    // Called directly too, because the selection may not have changed, while the commands also
    // depend on the rows that are left.
    ListView_MainSelectItem();
}

void TQuillet_FormMain::ListView_MainSelectItem()
{
    const QModelIndexList rows = ListView_Main->selectionModel()->selectedRows();
    const bool selected = !rows.isEmpty();
    UpdateCommands();
    // Selecting a row ends the outcome for good: after the row is deselected the panel is empty,
    // not back at the old text.
    if (selected) {
        FOutcome.clear();
        FOutcomeDetails.clear();
    }
    dxStatusBar_Main->SetPanelText(
        0, selected ? QStringLiteral("  ") +
                          FListModel->Rows()[static_cast<std::size_t>(rows.first().row())].FPath
           : FOutcome.isEmpty() ? QString()
                                : QStringLiteral("  ") + FOutcome);
    dxStatusBar_Main->SetPanelToolTip(0, selected ? QString() : FOutcomeDetails);
}

void TQuillet_FormMain::ShowOutcome(const QString& text, const QString& details)
{
    FOutcome = text;
    FOutcomeDetails = details;
    ListView_MainSelectItem();
}

void TQuillet_FormMain::ClearOutcome()
{
    if (FOutcome.isEmpty())
        return;
    ShowOutcome({});
}
