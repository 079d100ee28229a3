// SPDX-License-Identifier: MIT
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/ScanResultRows.h"
#include "controls/ImageLists.h"
#include "controls/Skin.h"
#include "controls/StatusBarPanels.h"
#include "forms/ListLayout.h"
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
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TQuillet_FormMain* Quillet_FormMain = nullptr;

namespace {

constexpr int KClientWidth = 745;
constexpr int KClientHeight = 512;
const QString KBlanks = QStringLiteral("     "); // room for the check-all box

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
    ListView_Main->setColumnWidth(0, 200);
    ListView_Main->setColumnWidth(2, 100);
    ListView_Main->setAccessibleName(QStringLiteral("Empty folders"));
    layout->addWidget(ListView_Main);

    CheckBox_CheckAll = new QCheckBox(central);
    CheckBox_CheckAll->setObjectName(QStringLiteral("CheckBox_CheckAll"));
    CheckBox_CheckAll->move(7, 0);
    CheckBox_CheckAll->setAccessibleName(QStringLiteral("Tick all folders"));
    CheckBox_CheckAll->raise();

    Label_Listview_Caption = new QLabel(QStringLiteral("Folder Name"), central);
    Label_Listview_Caption->setObjectName(QStringLiteral("Label_Listview_Caption"));
    Label_Listview_Caption->hide(); // holds the translatable column title, never seen
    setCentralWidget(central);

    dxStatusBar_Main = new TdxStatusBar(this);
    dxStatusBar_Main->setObjectName(QStringLiteral("dxStatusBar_Main"));
    dxStatusBar_Main->AddPanel();
    setStatusBar(dxStatusBar_Main);

    connect(FListModel, &TResultListModel::RowChecked, this,
            &TQuillet_FormMain::ListView_MainItemChecked);
    connect(ListView_Main->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TQuillet_FormMain::ListView_MainSelectItem);
    connect(CheckBox_CheckAll, &QCheckBox::toggled, this,
            &TQuillet_FormMain::CheckBox_CheckAllClick);
    connect(ListView_Main->header(), &QHeaderView::sectionClicked, this,
            &TQuillet_FormMain::ListView_MainColumnClick);
    connect(ListView_Main, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu_Tree->popup(ListView_Main->viewport()->mapToGlobal(pos));
    });
}

QAction* TQuillet_FormMain::AddCommand(const char* name, const QString& caption, const QIcon& icon,
                                       bool enabled, void (TQuillet_FormMain::*handler)())
{
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
    action->setIconVisibleInMenu(!icon.isNull());
    if (handler != nullptr)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

QMenu* TQuillet_FormMain::AddSubMenu(const char* name, const QString& title)
{
    auto* menu = new QMenu(title, this);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

QAction* TQuillet_FormMain::AddSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    if (name != nullptr)
        separator->setObjectName(QLatin1String(name));
    return separator;
}

QAction* TQuillet_FormMain::Command(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Every entry of the menu bar, the tool bar, the pop-up and the hidden ones, with its caption,
// image, initial state and handler. Entries that run another entry's operation forward to it.
void TQuillet_FormMain::CreateCommands()
{
    using F = TQuillet_FormMain;
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("dxBarManager_MainBar_Menu"));
    bar->setWindowTitle(QStringLiteral("MainMenu"));

    QMenu* file = AddSubMenu("dxBarSubItem_File", QStringLiteral("File(&F)"));
    file->addAction(AddCommand("dxBarButton_File_Scan", QStringLiteral("Scan For Empty Folders"),
                               ImageList_Tool(0), true, &F::dxBarButton_File_ScanClick));
    file->addAction(AddCommand("dxBarButton_File_ExclusionList",
                               QStringLiteral("Excluded Folder List"), {}, true,
                               &F::dxBarButton_File_ExclusionListClick));
    AddSeparator(file);
    file->addAction(AddCommand("dxBarButton_File_DeleteSelectedFolder",
                               QStringLiteral("Delete Selected Folder"), ImageList_Tool(1), false,
                               &F::dxBarButton_File_DeleteSelectedFolderClick));
    file->addAction(AddCommand("dxBarButton_File_OpenFolder", QStringLiteral("Open"),
                               ImageList_Tool(2), false, &F::dxBarButton_File_OpenFolderClick));
    AddSeparator(file);
    file->addAction(AddCommand("dxBarButton_File_Exit", QStringLiteral("Exit"), {}, true,
                               &F::dxBarButton_File_ExitClick));
    bar->addMenu(file);

    QMenu* edit = AddSubMenu("dxBarSubItem_Edit", QStringLiteral("Edit(&E)"));
    edit->addAction(AddCommand("dxBarButton_Edit_SelectAll", QStringLiteral("Select All"), {}, true,
                               &F::dxBarButton_Edit_SelectAllClick));
    edit->addAction(AddCommand("dxBarButton_Edit_DeselectAll", QStringLiteral("Deselect All"), {},
                               true, &F::dxBarButton_Edit_DeselectAllClick));
    edit->addAction(AddCommand("dxBarButton_Edit_InvertSelection",
                               QStringLiteral("Invert Selection"), {}, true,
                               &F::dxBarButton_Edit_InvertSelectionClick));
    AddSeparator(edit);
    edit->addAction(AddCommand("dxBarButton_Edit_ExclusionCheckedFolder",
                               QStringLiteral("Exclude Selected Folders"), ImageList_Tool(3), false,
                               &F::dxBarButton_Edit_ExclusionCheckedFolderClick));
    AddSeparator(edit);
    edit->addAction(AddCommand("dxBarButton_Edit_Restore", QStringLiteral("Restore"),
                               ImageList_Tool(11), true, &F::dxBarButton_Edit_RestoreClick));
    bar->addMenu(edit);

    QMenu* help = AddSubMenu("dxBarSubItem_Help", QStringLiteral("Help(&H)"));
    help->addAction(AddCommand("dxBarButton_Help_Help", QStringLiteral("Help"), ImageList_Tool(14),
                               true, &F::dxBarButton_Help_HelpClick));
    help->addAction(AddCommand("dxBarButton_Help_HomePage", QStringLiteral("Homepage"),
                               ImageList_Tool(15), true, &F::dxBarButton_Help_HomePageClick));
    AddSeparator(help);
    help->addAction(AddCommand("dxBarButton_Help_About", QStringLiteral("About"), {}, true,
                               &F::dxBarButton_Help_AboutClick));
    bar->addMenu(help);

    // The tool bar: 24-pixel images with captions under them, fixed in its row.
    dxBarManager_MainBar_Tool = new QToolBar(QStringLiteral("Custom 2"), this);
    QToolBar* tool = dxBarManager_MainBar_Tool;
    tool->setObjectName(QStringLiteral("dxBarManager_MainBar_Tool"));
    tool->setIconSize(QSize(24, 24));
    tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tool->setMovable(false);
    tool->setFloatable(false);
    tool->setAllowedAreas(Qt::TopToolBarArea);
    tool->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, tool);
    tool->addAction(AddCommand("dxBarButton_Tool_Scan", QStringLiteral("Scan"), ImageList_Tool24(0),
                               true, &F::dxBarButton_File_ScanClick));
    tool->addAction(AddCommand("dxBarButton_Tool_Delete", QStringLiteral("Delete"),
                               ImageList_Tool24(1), false,
                               &F::dxBarButton_File_DeleteSelectedFolderClick));
    tool->addAction(AddCommand("dxBarButton_Tool_OpenFolder", QStringLiteral("Open"),
                               ImageList_Tool24(3), false, &F::dxBarButton_File_OpenFolderClick));
    QMenu* drop =
        AddSubMenu("dxBarSubItem_ExclusionFolder", QStringLiteral("Excluded Folder List"));
    drop->menuAction()->setIcon(ImageList_Tool24(2));
    drop->addAction(AddCommand("dxBarButton_ExclusionCheckedFolder",
                               QStringLiteral("Exclude Selected Folders"), ImageList_Tool(3), false,
                               &F::dxBarButton_Edit_ExclusionCheckedFolderClick));
    drop->addAction(AddCommand("dxBarButton_ExclusionList", QStringLiteral("Excluded Folder List"),
                               {}, true, &F::dxBarButton_File_ExclusionListClick));
    tool->addAction(drop->menuAction());
    if (auto* button = qobject_cast<QToolButton*>(tool->widgetForAction(drop->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);

    // The pop-up menu of the result list.
    PopupMenu_Tree = new QMenu(this);
    PopupMenu_Tree->setObjectName(QStringLiteral("PopupMenu_Tree"));
    PopupMenu_Tree->addAction(
        AddCommand("PopupMenu_Tree_Delete", QStringLiteral("Delete Selected Folder"),
                   ImageList_Tool(1), true, &F::dxBarButton_File_DeleteSelectedFolderClick));
    AddSeparator(PopupMenu_Tree, "PopupMenu_Tree_Line1");
    PopupMenu_Tree->addAction(AddCommand("PopupMenu_Tree_SelectAll", QStringLiteral("Select All"),
                                         {}, true, &F::dxBarButton_Edit_SelectAllClick));
    PopupMenu_Tree->addAction(AddCommand("PopupMenu_Tree_DeselectAll",
                                         QStringLiteral("Deselect All"), {}, true,
                                         &F::dxBarButton_Edit_DeselectAllClick));
    PopupMenu_Tree->addAction(AddCommand("PopupMenu_Tree_InvertSelection",
                                         QStringLiteral("Invert Selection"), {}, true,
                                         &F::dxBarButton_Edit_InvertSelectionClick));
    AddSeparator(PopupMenu_Tree, "PopupMenu_Tree_Line2");
    PopupMenu_Tree->addAction(AddCommand("PopupMenu_Tree_OpenFolder", QStringLiteral("Open"),
                                         ImageList_Tool(2), true,
                                         &F::dxBarButton_File_OpenFolderClick));
    PopupMenu_Tree->addAction(AddCommand(
        "PopupMenu_Tree_ExclusionSelectedFolder", QStringLiteral("Exclude Selected Folders"),
        ImageList_Tool(3), true, &F::dxBarButton_Edit_ExclusionCheckedFolderClick));
    connect(PopupMenu_Tree, &QMenu::aboutToShow, this, &F::PopupMenu_TreePopup);

    // The keys users expect, shown in the menus. The pop-up's twins show them too but answer
    // only while the pop-up is open, so no key has two commands in the window.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"dxBarButton_File_DeleteSelectedFolder", QKeySequence(Qt::Key_Delete)},
        {"dxBarButton_Edit_SelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"dxBarButton_File_Scan", QKeySequence(Qt::Key_F5)},
        {"dxBarButton_File_Exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"PopupMenu_Tree_Delete", QKeySequence(Qt::Key_Delete)},
        {"PopupMenu_Tree_SelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto& [name, key] : keys) {
        QAction* action = Command(QLatin1String(name));
        action->setShortcut(key);
        if (PopupMenu_Tree->actions().contains(action))
            action->setShortcutContext(Qt::WidgetShortcut);
    }

    // Entries that no bar shows; the deletion still switches them.
    AddCommand("dxBarButton_Tool_Restore", QStringLiteral("Restore"), {}, true,
               &F::dxBarButton_Edit_RestoreClick);
    AddCommand("dxBarButton_Tool_Exit", QStringLiteral("Exit"), {}, true,
               &F::dxBarButton_File_ExitClick);
    QMenu* select = AddSubMenu("dxBarSubItem_Select", QStringLiteral("Select"));
    select->addAction(AddCommand("dxBarButton_SelectAll", QStringLiteral("Select All"),
                                 ImageList_Tool(10), true, &F::dxBarButton_Edit_SelectAllClick));
    select->addAction(AddCommand("dxBarButton_DeselectAll", QStringLiteral("Deselect All"), {},
                                 true, &F::dxBarButton_Edit_DeselectAllClick));
    select->addAction(AddCommand("dxBarButton_InvertSelection", QStringLiteral("Invert Selection"),
                                 {}, true, &F::dxBarButton_Edit_InvertSelectionClick));
}

void TQuillet_FormMain::FormCreate()
{
    AppFrame = new TAppFrame;
    AppFrame->CreateStartupFolders();
    WorkerThread = new TQuilletThread;
    WorkerThread->Initialize();
    WorkerThread->start();
    FBulkChecking = false;
    FSyncingCheckAll = false;
    FExclusionList.clear();
    for (bool& descending : FSortDescending)
        descending = false;
    FSortColumn = 0;
}

void TQuillet_FormMain::FormShow()
{
    StretchColumn(ListView_Main, 2);
    Language = new TLanguage(QStringLiteral("Scanner"),
                             LanguageFolder(QCoreApplication::applicationDirPath()));
    Language->SelectLanguage(ReadSuiteLanguage());
    LoadMessages(*Language);
    Language->TranslateForm(this);
    FListModel->setHeaderData(0, Qt::Horizontal, KBlanks + Label_Listview_Caption->text(),
                              Qt::DisplayRole);
    PlaceCheckAllBox(CheckBox_CheckAll, ListView_Main);
}

void TQuillet_FormMain::FormActivate()
{
    if (isVisible() && AppFrame != nullptr) // not when the window closed right after showing
        dxBarButton_File_ScanClick();
}

void TQuillet_FormMain::FormResize()
{
    StretchColumn(ListView_Main, 2);
}

void TQuillet_FormMain::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    // Each step on its own: a failure must not keep the others from running or the window
    // from closing. The worker is told to stop, never waited for.
    try {
        if (WorkerThread != nullptr) {
            WorkerThread->StopScan();
            WorkerThread->StopDelete();
            WorkerThread->FreeOnTerminate = true;
            WorkerThread->Terminate();
        }
    } catch (...) {
    }
    try {
        FExclusionList.clear();
    } catch (...) {
    }
    try {
        delete AppFrame;
        AppFrame = nullptr;
    } catch (...) {
    }
    try {
        delete Language;
        Language = nullptr;
    } catch (...) {
    }
}

void TQuillet_FormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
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
// the list as stored.
void TQuillet_FormMain::dxBarButton_File_ScanClick()
{
    if (AppFrame == nullptr)
        return;
    LoadExclusionList(*AppFrame, FExclusionList);
    RunScanWizard();
    ListView_MainItemChecked();
    CheckBox_CheckAll->setChecked(false); // unticks every row when the box was ticked
}

void TQuillet_FormMain::RunScanWizard()
{
    if (Quillet_FormScanWizard != nullptr) {
        CenterDialog(Quillet_FormScanWizard);
        Quillet_FormScanWizard->exec();
    }
    UpdateListCaption();
}

void TQuillet_FormMain::dxBarButton_File_ExitClick()
{
    close();
}

void TQuillet_FormMain::UpdateListCaption()
{
    QString title = KBlanks + Label_Listview_Caption->text();
    if (FListModel->rowCount() > 0)
        title += u'(' + D_Total + u':' + QString::number(FListModel->rowCount()) + u')';
    FListModel->setHeaderData(0, Qt::Horizontal, title, Qt::DisplayRole);
}

bool TQuillet_FormMain::AddScanResults(
    const QStringList& foundPaths, const QStringList& foundDates,
    const std::vector<platform::TFolderId>& foundIds,
    const std::function<bool(int, int, const QString&)>& progress)
{
    std::vector<TScanResultRow> rows = BuildScanResultRows(foundPaths, foundDates, foundIds);
    std::vector<TResultListModel::TRow> added;
    added.reserve(rows.size());
    const int total = static_cast<int>(rows.size());
    bool stopped = false;
    for (int i = 0; i < total && !stopped; ++i) {
        TScanResultRow& r = rows[static_cast<std::size_t>(i)];
        added.push_back({r.FName, r.FPath, r.FDate, false, r.FId, std::move(r.FBelow)});
        stopped = progress && !progress(i + 1, total, r.FPath);
    }
    ListView_Main->setUpdatesEnabled(false);
    if (stopped)
        FListModel->Clear();
    else
        FListModel->AppendRows(std::move(added));
    ListView_Main->setUpdatesEnabled(true);
    return !stopped;
}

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
    int result = 0;
    switch (FSortColumn) {
    case 0:
        result = a.FName.compare(b.FName, Qt::CaseInsensitive);
        break;
    case 1:
        result = a.FPath.compare(b.FPath, Qt::CaseInsensitive);
        break;
    default:
        result = CompareDates(a.FDate, b.FDate);
        break;
    }
    return FSortDescending[FSortColumn] ? -result : result;
}

int CompareDates(const QString& a, const QString& b)
{
    if (a.size() != 10 || b.size() != 10)
        return 0;
    // Fixed-width digit keys: text order is the chronological order.
    for (const auto& [from, length] : {std::pair{6, 4}, std::pair{0, 2}, std::pair{3, 2}}) {
        const int c = QStringView(a)
                          .mid(from, length)
                          .compare(QStringView(b).mid(from, length), Qt::CaseInsensitive);
        if (c != 0)
            return c;
    }
    return 0;
}

static const char* const KTickCommands[] = {
    "dxBarButton_Tool_Delete", "dxBarButton_File_DeleteSelectedFolder",
    "dxBarButton_Edit_ExclusionCheckedFolder", "dxBarButton_ExclusionCheckedFolder"};

void TQuillet_FormMain::ListView_MainItemChecked()
{
    if (FBulkChecking)
        return;
    bool someTicked = false;
    bool someUnticked = false;
    for (const TResultListModel::TRow& row : FListModel->Rows()) {
        (row.FChecked ? someTicked : someUnticked) = true;
        if (someTicked && someUnticked)
            break;
    }
    for (const char* name : KTickCommands)
        Command(QLatin1String(name))->setEnabled(someTicked);
    const bool allTicked = FListModel->rowCount() > 0 && !someUnticked;
    if (CheckBox_CheckAll->isChecked() != allTicked) {
        FSyncingCheckAll = true;
        CheckBox_CheckAll->setChecked(allTicked);
        FSyncingCheckAll = false;
    }
}

void TQuillet_FormMain::CheckBox_CheckAllClick()
{
    if (FSyncingCheckAll)
        return;
    FBulkChecking = true;
    const bool checked = CheckBox_CheckAll->isChecked();
    ListView_Main->setUpdatesEnabled(false);
    FListModel->SetAllChecked(checked);
    ListView_Main->setUpdatesEnabled(true);
    for (const char* name : KTickCommands)
        Command(QLatin1String(name))->setEnabled(checked);
    FBulkChecking = false;
}

void TQuillet_FormMain::RemoveListRows(
    const std::function<bool(const TResultListModel::TRow&)>& remove)
{
    QItemSelectionModel* selection = ListView_Main->selectionModel();
    const auto& rows = FListModel->Rows();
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
    ListView_MainSelectItem();
}

void TQuillet_FormMain::ListView_MainSelectItem()
{
    const QModelIndexList rows = ListView_Main->selectionModel()->selectedRows();
    const bool selected = !rows.isEmpty();
    Command(QStringLiteral("dxBarButton_Tool_OpenFolder"))->setEnabled(selected);
    Command(QStringLiteral("dxBarButton_File_OpenFolder"))->setEnabled(selected);
    dxStatusBar_Main->SetPanelText(
        0, selected ? QStringLiteral("  ") +
                          FListModel->Rows()[static_cast<std::size_t>(rows.first().row())].FPath
                    : QString());
}
