// SPDX-License-Identifier: MIT
#include "forms/Unit_ScanWizard.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/JunkStore.h"
#include "common/Messages.h"
#include "common/PLanguage.h"
#include "common/ScanChoices.h"
#include "common/StoreError.h"
#include "common/gui/PLanguageTranslate.h"
#include "controls/Contrast.h"
#include "controls/PImageProgress.h"
#include "forms/ListLayout.h"
#include "forms/LongJobNotice.h"
#include "forms/MessageBoxes.h"
#include "forms/ResponsiveWait.h"
#include "forms/ScanOutcome.h"
#include "forms/StackedButtons.h"
#include "forms/TextFit.h"
#include "forms/Unit_Main.h"
#include "forms/WindowFont.h"
#include "platform/FixedDrives.h"
#include "worker/ScanRoot.h"
#include "worker/Unit_ScanThread.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <utility>

// Builds the scan wizard's window, fills it afresh when it is shown and keeps its Scan button in
// step with the user's choices. Changes to the ticks, the path and the mode all end in
// UpdateScanButton(), which asks ModeAllowsScan() and looks at the worker thread. Three flags
// carry a scan's state: FScanning marks one as running, FAbortRequested asks it to stop, and
// FClosePending has the wizard close after it. Closing during a scan therefore just sets flags,
// and the code that runs the scan calls reject() at its end. FDriveCaptions and FDriveRoots must
// stay parallel to the rows of the drive list.
TQuillet_FormScanWizard* Quillet_FormScanWizard = nullptr;

namespace {

// The banner across the top: a soft blue gradient with a light sweep; under a dark palette the
// same drawn from the palette's window colour.
QPixmap Banner(QSize size, const QPalette& palette)
{
    const bool dark = PaletteIsDark(palette);
    const QColor window = palette.color(QPalette::Window);
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient fill(0, 0, size.width(), 0);
    fill.setColorAt(0, dark ? window.lighter(130) : QColor(221, 234, 250));
    fill.setColorAt(1, dark ? window : QColor(250, 252, 255));
    p.fillRect(pixmap.rect(), fill);
    p.setPen(QPen(dark ? window.lighter(160) : QColor(190, 210, 236), 1));
    // The last pixel row is height - 1, so y = 89 in a banner 90 high. The line is drawn before
    // antialiasing is turned on, which keeps it one sharp pixel row.
    p.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 12) : QColor(255, 255, 255, 150));
    // The sweep keeps its distance from the right edge: in a banner of 593 by 90 its centre is
    // (513, 45), so it covers x 453 to 573 and y 15 to 75.
    p.drawEllipse(QPointF(size.width() - 80, size.height() / 2.0), 60, 30);
    return pixmap;
}

// The drive images: a disk, blue for the system drive and grey for the others.
QIcon DriveIcon(bool system)
{
    QPixmap pixmap(16, 16);
    // A new pixmap's pixels are undefined until filled, and the corners around the disk must stay
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = system ? QColor(70, 120, 190) : QColor(140, 146, 156);
    p.setPen(QPen(body.darker(140), 1));
    p.setBrush(body);
    // The half-pixel edges centre the one-pixel pen on whole pixels: an edge at 1.5 covers 1 to 2,
    // so the outline is not smeared over two columns.
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 230, 120));
    p.drawRect(QRectF(11, 8, 2, 1.5));
    return QIcon(pixmap);
}

// The drive rows' tick boxes: a click anywhere on a row flips the tick (the list's click
// handler), so the box itself leaves the mouse alone; Space still flips the current row.
class TDriveTickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class would flip the tick itself when the mouse is released on the box, and the
    // list's clicked signal would then flip it back. Returning false for mouse events leaves the
    // one flip to ListView_DriveSelectItem(); key events still reach the base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return false;
        default:
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
    }
};

} // namespace

// CustomizeWindowHint turns off the default decorations, so the title bar has just what is listed
// here: title, system menu and close button.
TQuillet_FormScanWizard::TQuillet_FormScanWizard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Quillet_FormScanWizard"));
    setWindowTitle(QStringLiteral("Corvana Quillet"));
    // Set before the controls are made: the title's font is derived from it, and the adjustSize()
    // calls measure their texts as they are created.
    setFont(WindowFont());
    setFixedSize(592, 380); // a single border: not resizable
    CreateControls();
    FAbortRequested = false;
}

// Called once, from the constructor. The signals are connected last, so the initial texts and
// states set here run no handler; FormShow() brings the rest up to date before the wizard is used.
void TQuillet_FormScanWizard::CreateControls()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Main_Wizard"));
    // The panel ends at y = 331. The strip below it, down to 380, holds the junk tick box and the
    // Scan, Stop and Close buttons, which are children of the dialog itself.
    panel->setGeometry(0, 0, 593, 331);
    // The window colour, paired with its text colour, so that a theme changed while the program
    // runs still gives readable texts.
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setForegroundRole(QPalette::Text);

    auto* banner = new QLabel(panel);
    banner->setObjectName(QStringLiteral("Image_Left_Wizard"));
    banner->setGeometry(0, 0, 593, 90);
    banner->setPixmap(Banner(banner->size(), palette()));
    // Texts over the banner keep colours chosen for it, whatever the palette does later.
    const bool dark = PaletteIsDark(palette());
    const QString titleColour =
        dark ? QStringLiteral("rgb(140, 190, 240)") : QStringLiteral("rgb(10, 78, 146)");
    const QString textColour =
        dark ? palette().color(QPalette::WindowText).name() : QStringLiteral("rgb(28, 38, 56)");
    banner->setScaledContents(true);

    auto* title = new QLabel(QStringLiteral("Corvana Quillet"), panel);
    title->setObjectName(QStringLiteral("Label_ScanWizard_Main"));
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(titleColour));
    title->move(20, 18);
    title->adjustSize();

    auto* info =
        new QLabel(QStringLiteral("Quillet helps find empty folders and delete them."), panel);
    info->setObjectName(QStringLiteral("Label_ScanWizard_Info"));
    info->setGeometry(20, 43, 470, 15);
    info->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(textColour));

    auto* notice = new QLabel(QStringLiteral("Note: Some system and security programs empty "
                                             "folders will be scanned out but will not be deleted "
                                             "for security reason."),
                              panel);
    notice->setObjectName(QStringLiteral("Label_ScanWizard_Notice"));
    notice->setGeometry(20, 60, 477, 26);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(textColour));

    RadioButton_ScanDrive = new QRadioButton(QStringLiteral("Scan Drives"), panel);
    RadioButton_ScanDrive->setObjectName(QStringLiteral("RadioButton_ScanDrive"));
    RadioButton_ScanDrive->move(20, 96);
    RadioButton_ScanDrive->adjustSize();
    // Drive mode is the starting mode, so the path field and Browse are created disabled below.
    // The two radio buttons exclude each other because they share the panel as parent.
    RadioButton_ScanDrive->setChecked(true);

    FDriveModel = new QStandardItemModel(0, 1, this);
    FDriveModel->setHorizontalHeaderLabels({QString()}); // no header: nothing to translate
    ListView_Drive = NewReportList(panel, "ListView_Drive", FDriveModel);
    ListView_Drive->setGeometry(36, 119, 538, 109);
    ListView_Drive->setHeaderHidden(true);
    ListView_Drive->setSelectionMode(QAbstractItemView::NoSelection); // a click flips the tick
    // A view does not take ownership of its delegate, hence the list as parent, which deletes it.
    ListView_Drive->setItemDelegate(new TDriveTickDelegate(ListView_Drive));
    ListView_Drive->setAccessibleName(QStringLiteral("Drives to scan"));

    RadioButton_ScanFolder = new QRadioButton(QStringLiteral("Scan Folder"), panel);
    RadioButton_ScanFolder->setObjectName(QStringLiteral("RadioButton_ScanFolder"));
    RadioButton_ScanFolder->move(20, 235);
    RadioButton_ScanFolder->adjustSize();

    Edit_ScanPath = new QLineEdit(panel);
    Edit_ScanPath->setObjectName(QStringLiteral("Edit_ScanPath"));
    Edit_ScanPath->setGeometry(36, 257, 433, 21);
    Edit_ScanPath->setEnabled(false);
    Edit_ScanPath->setAccessibleName(QStringLiteral("Folder to scan"));

    Button_SelectFolder = new QPushButton(QStringLiteral("Browse..."), panel);
    Button_SelectFolder->setObjectName(QStringLiteral("Button_SelectFolder"));
    Button_SelectFolder->setGeometry(484, 255, 90, 25);
    Button_SelectFolder->setEnabled(false);

    imgProgressBar_Wizard_Main = new TImageProgress(panel);
    imgProgressBar_Wizard_Main->setObjectName(QStringLiteral("imgProgressBar_Wizard_Main"));
    imgProgressBar_Wizard_Main->setGeometry(36, 288, 537, 17);
    AddProgressPieces(imgProgressBar_Wizard_Main, 600); // the right cap covers the overhang
    imgProgressBar_Wizard_Main->SetMin(0);
    // The scan code scales to Max(), so its share of the walk and of the row filling follows this
    // range.
    imgProgressBar_Wizard_Main->SetMax(100);
    imgProgressBar_Wizard_Main->setVisible(false);
    imgProgressBar_Wizard_Main->setAccessibleName(QStringLiteral("Scan progress"));

    Label_Scanning = new QLabel(QStringLiteral("Scanning "), panel);
    Label_Scanning->setObjectName(QStringLiteral("Label_Scanning"));
    Label_Scanning->setGeometry(36, 310, 377, 15);
    Label_Scanning->setStyleSheet(QStringLiteral("background: transparent;"));
    Label_Scanning->hide();

    auto* line = new QFrame(panel);
    line->setObjectName(QStringLiteral("Image_Line"));
    line->setGeometry(0, 330, 593, 1);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(190, 200, 215);"));

    CheckBox_ScanJunk = new QCheckBox(
        QStringLiteral("Also folders that hold only junk files such as Thumbs.db"), this);
    CheckBox_ScanJunk->setObjectName(QStringLiteral("CheckBox_ScanJunk"));
    CheckBox_ScanJunk->setGeometry(20, 346, 350, 21);

    Button_Scan = new QPushButton(QStringLiteral("Scan"), this);
    Button_Scan->setObjectName(QStringLiteral("Button_Scan"));
    Button_Scan->setGeometry(379, 344, 90, 25);
    Button_Stop = new QPushButton(QStringLiteral("Stop"), this);
    Button_Stop->setObjectName(QStringLiteral("Button_Stop"));
    // Exactly the rectangle of Scan: the two buttons take turns in one place, and
    // BringButtonToFront() chooses which one is on top.
    Button_Stop->setGeometry(379, 344, 90, 25);
    Button_Close = new QPushButton(QStringLiteral("Close"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(484, 344, 90, 25);
    BringButtonToFront(Button_Scan, Button_Stop);
    // Enter starts the scan when Scan is enabled (from the path field too), never Browse.
    for (QPushButton* button : {Button_SelectFolder, Button_Scan, Button_Stop, Button_Close})
        button->setAutoDefault(false);
    Button_Scan->setDefault(true);

    using W = TQuillet_FormScanWizard;
    // clicked() comes from a click, not from setChecked(). Code that switches the mode with
    // setChecked() has to call the matching handler itself.
    connect(RadioButton_ScanDrive, &QRadioButton::clicked, this, &W::RadioButton_ScanDriveClick);
    connect(RadioButton_ScanFolder, &QRadioButton::clicked, this, &W::RadioButton_ScanFolderClick);
    connect(FDriveModel, &QStandardItemModel::itemChanged, this, &W::ListView_DriveItemChecked);
    connect(ListView_Drive, &QAbstractItemView::clicked, this, &W::ListView_DriveSelectItem);
    // textChanged() also fires for setText(), so a folder chosen with Browse updates the Scan
    // button just as typing does.
    connect(Edit_ScanPath, &QLineEdit::textChanged, this, &W::Edit_ScanPathChange);
    connect(Button_SelectFolder, &QPushButton::clicked, this, &W::Button_SelectFolderClick);
    connect(Button_Scan, &QPushButton::clicked, this, &W::Button_ScanClick);
    // toggled() fires for setChecked() too, which is why FormShow() blocks signals while it loads
    // the kept choice.
    connect(CheckBox_ScanJunk, &QCheckBox::toggled, this, [](bool on) {
        if (AppFrame != nullptr)
            WriteScanJunkChoice(*AppFrame, on); // a choice not kept is only not remembered
    });
    connect(Button_Stop, &QPushButton::clicked, this, &W::Button_StopClick);
    connect(Button_Close, &QPushButton::clicked, this, &W::Button_CloseClick);
}

// A spontaneous show event comes from the window system, for instance when a minimised window is
// restored. Running FormShow() then would throw away the user's ticks and path, even during a
// scan.
void TQuillet_FormScanWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Every opening starts from the drives present now, the default path and cleared flags; the chosen
// mode is left as it was. The two lists are emptied first because ListFixedDrives() only appends.
void TQuillet_FormScanWizard::FormShow()
{
    FDriveCaptions.clear();
    FDriveRoots.clear();
    // Closing an idle wizard leaves this flag set. Without the reset, the next scan would be
    // stopped as soon as it began.
    FAbortRequested = false;
    FClosePending = false;
    ListFixedDrives();
    FDriveModel->removeRows(0, FDriveModel->rowCount());
    // Row i stands for FDriveRoots[i], and the scan looks the root up by row number. Sorting or
    // removing rows without the list would scan the wrong drive.
    for (qsizetype i = 0; i < FDriveCaptions.size(); ++i) {
        // The volume of "/" is the system drive; the listing puts it first.
        const bool system = FDriveRoots[i] == QLatin1String("/");
        auto* item = new QStandardItem(DriveIcon(system), FDriveCaptions[i]);
        item->setCheckable(true); // also tells assistive tools that the row has a tick
        item->setData(system ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        item->setEditable(false);
        FDriveModel->appendRow(item);
    }
    // The items got their ticks before they joined the model, so no itemChanged() was raised for
    // them and the Scan button is updated by hand.
    ListView_DriveItemChecked();
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QFileInfo(start).isDir()) // many desktops have no desktop folder
        start = QDir::homePath();
    Edit_ScanPath->setText(start);
    // textChanged() stays silent when the text is the same as before, as on a second opening with
    // an untouched path, but the folder may have gone in the meantime.
    Edit_ScanPathChange();
    if (AppFrame != nullptr) {
        const QSignalBlocker quiet(CheckBox_ScanJunk); // read, not a choice to write back
        CheckBox_ScanJunk->setChecked(ReadScanJunkChoice(*AppFrame));
    }
    StretchColumn(ListView_Drive, 1);
    if (Language != nullptr)
        TranslateForm(*Language, this);
    // Comes after the translation, since it has to fit the texts that are finally shown.
    FitTranslatedTexts(this);
}

// Appends one entry to both lists per drive. A drive labelled Data with root "/mnt/data/" becomes
// "Data(/mnt/data)"; the root "/" is a single character and is kept, as chopping it would leave
// nothing in the brackets.
void TQuillet_FormScanWizard::ListFixedDrives()
{
    // The leading :: picks the free function; without it the name would mean this very method.
    for (const TFixedDrive& drive : ::ListFixedDrives()) {
        const QString name = drive.FLabel.isEmpty() ? D_LocalDisk : drive.FLabel;
        const QString mount = drive.FRoot.size() > 1 ? drive.FRoot.chopped(1) : drive.FRoot;
        FDriveCaptions.append(name + u'(' + mount + u')');
        FDriveRoots.append(drive.FRoot);
    }
}

void TQuillet_FormScanWizard::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    StretchColumn(ListView_Drive, 1);
}

void TQuillet_FormScanWizard::closeEvent(QCloseEvent* event)
{
    // The close box stops a running scan; the wizard closes once the scan has let go.
    FAbortRequested = true;
    // During a scan Button_ScanClick() is still on the call stack, waiting for the worker while
    // events are handled. The event is ignored here, and that method closes the wizard once it has
    // restored the controls.
    if (FScanning) {
        FClosePending = true;
        event->ignore();
        return;
    }
    FDriveCaptions.clear();
    FDriveRoots.clear();
    QDialog::closeEvent(event);
}

// Follows the close box: a running scan is asked to stop and the closing is put off, an idle
// wizard closes at once.
void TQuillet_FormScanWizard::Button_CloseClick()
{
    FAbortRequested = true;
    if (FScanning)
        FClosePending = true;
    else
        reject();
}

// Escape, the Close button and the end of a stopped scan all pass through here. QDialog::reject()
// is reached only with FScanning false, so the scan code must clear that flag before it calls
// this.
void TQuillet_FormScanWizard::reject()
{
    if (FScanning) {
        FAbortRequested = true;
        FClosePending = true;
        return;
    }
    QDialog::reject();
}

// Raises the flag and returns; the running scan polls it, both while the worker walks and while
// rows are added. FClosePending stays as it is, so a plain stop leaves the wizard open for another
// scan.
void TQuillet_FormScanWizard::Button_StopClick()
{
    if (!FScanning)
        return; // a stop with no scan running must not cut the next one short
    FAbortRequested = true;
}

// The mode handlers only enable and disable controls. Ticks and path survive a switch, and the
// Scan button is judged again by the rule of the new mode.
void TQuillet_FormScanWizard::RadioButton_ScanDriveClick()
{
    ListView_Drive->setEnabled(true);
    Edit_ScanPath->setEnabled(false);
    Edit_ScanPath->setAccessibleName(QStringLiteral("Folder to scan"));
    Button_SelectFolder->setEnabled(false);
    UpdateScanButton();
}

void TQuillet_FormScanWizard::RadioButton_ScanFolderClick()
{
    ListView_Drive->setEnabled(false);
    Edit_ScanPath->setEnabled(true);
    Button_SelectFolder->setEnabled(true);
    UpdateScanButton();
}

void TQuillet_FormScanWizard::ListView_DriveItemChecked()
{
    UpdateScanButton();
}

// Flips the tick of the clicked row. Setting the data raises itemChanged(), which leads through
// ListView_DriveItemChecked() to the Scan button, so no update is needed here.
void TQuillet_FormScanWizard::ListView_DriveSelectItem(const QModelIndex& row)
{
    QStandardItem* item = FDriveModel->itemFromIndex(row);
    if (item == nullptr || FScanning)
        return;
    const bool ticked = item->data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    item->setData(ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TQuillet_FormScanWizard::Edit_ScanPathChange()
{
    UpdateScanButton();
}

// With the home folder /home/u, "~/Docs//a/" becomes "/home/u/Docs/a" if that folder exists.
// "~other" is not expanded and, like any relative path, gives an empty result, as does the path of
// a file.
QString TQuillet_FormScanWizard::ScanPathOf(const QString& text)
{
    QString path = text;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return {};
    return QDir::cleanPath(path); // one spelling per folder: the fixed exclusion matches exactly
}

// Folder mode looks at the disk on each call, so the answer can change while the text does not. In
// drive mode one ticked row is enough, and an empty list allows no scan.
bool TQuillet_FormScanWizard::ModeAllowsScan() const
{
    if (RadioButton_ScanFolder->isChecked())
        return !ScanPathOf(Edit_ScanPath->text()).isEmpty();
    for (int i = 0; i < FDriveModel->rowCount(); ++i)
        if (FDriveModel->item(i)->data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
            return true;
    return false;
}

// Scan needs an allowed choice, an idle worker and no scan in progress. A missing worker counts as
// idle here; Button_ScanClick() checks for it again. While the worker is busy the method calls
// itself every 50 ms, with the wizard as the timer's context, so that a pending call is dropped if
// the wizard is destroyed.
void TQuillet_FormScanWizard::UpdateScanButton()
{
    const bool workerIdle = WorkerThread == nullptr || WorkerThread->FScanDone;
    Button_Scan->setEnabled(ModeAllowsScan() && workerIdle && !FScanning);
    if (!workerIdle) // a stopped scan is still ending: look again shortly
        QTimer::singleShot(50, this, &TQuillet_FormScanWizard::UpdateScanButton);
}

// A cancelled dialog returns an empty string, and the path field then keeps its text.
void TQuillet_FormScanWizard::Button_SelectFolderClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), QString());
    if (!folder.isEmpty())
        Edit_ScanPath->setText(folder);
}

// Cut in the middle, so that a long path still shows its beginning and the folder at its end. Used
// for the worker's walk and for the filling of the list alike.
void TQuillet_FormScanWizard::SetScanningText(const QString& path)
{
    const QString text = D_Scanning + QStringLiteral(" : ") + path;
    Label_Scanning->setText(
        Label_Scanning->fontMetrics().elidedText(text, Qt::ElideMiddle, Label_Scanning->width()));
}
