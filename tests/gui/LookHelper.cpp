// SPDX-License-Identifier: MIT
// A small program for DarkDesktopTest: it makes the program's windows as the entry does, under
// whatever platform theme the environment names, and saves what they look like:
//   <folder>/wizard.png, main.png (three result rows, the second ticked), restore.png
//   <folder>/geometry.txt  one "name x y width height" line per place the test measures, in
//                          main.png's pixels, "dark 0|1" for the palette, "underline N" the
//                          pixels a menu title's mnemonic adds (0: not underlined), "arrow N"
//                          the pixels the tool bar's drop-down arrow adds, and "about_title ROOM
//                          WIDTH": the room the about box's title needs in a generous title-bar
//                          font, and the box's width
//   <folder>/about.png     the about box
//   <folder>/focus.txt     per window, the controls Tab reaches from the first focus, in order,
//                          one "focus WINDOW NAME CHANGED_PIXELS CONTRAST" line each: how many
//                          pixels of the control and its edge differ between focused and not,
//                          and the strongest contrast between the two at one pixel; the focused
//                          control is saved as focus-WINDOW-N-NAME.png
// Data folders come from XDG_CONFIG_HOME, as for the program.
#include "forms/ProgramWindows.h"
#include "forms/ResultListModel.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "controls/Contrast.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>

namespace {

// Formats one geometry line: a rectangle at 10,40 of size 300 by 20 named cell0 gives "cell0 10 40
// 300 20". The name is filled in first, so it must hold no % markers, and no blanks either, as
// blanks separate the fields.
QString Line(const char* name, const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4 %5\n")
        .arg(QLatin1String(name))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Where row `row`'s tick box lies, in the main window.
QRect TickBox(TQuillet_FormMain* main, int row)
{
    QTreeView* list = main->ListView_Main;
    const QModelIndex index = list->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    // In viewport coordinates, which leave out the header and the frame; the return line converts
    // them to the window's.
    option.rect = list->visualRect(index);
    // The style reserves room for a tick box only when the option says that the item has one.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    return {list->viewport()->mapTo(main, box.topLeft()), box.size()};
}

// The whole first-column cell of the row, tick box included, in the main window's coordinates.
QRect Cell(TQuillet_FormMain* main, int row)
{
    QTreeView* list = main->ListView_Main;
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    return {list->viewport()->mapTo(main, cell.topLeft()), cell.size()};
}

// `part` must lie somewhere inside `main`, as mapTo requires of its target.
QRect In(QWidget* main, QWidget* part)
{
    return {part->mapTo(main, QPoint(0, 0)), part->size()};
}

// Runs events until `done` holds or `ms` pass: the windows' states, never a time, decide.
bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QImage Around(QWidget* window, QWidget* control)
{
    const QRect at = QRect(control->mapTo(window, QPoint(0, 0)), control->size())
                         .adjusted(-3, -3, 3, 3)
                         .intersected(window->rect());
    return window->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
}

// Walks `window`'s Tab chain from its first focus with Tab key presses, as a user would, and
// writes one line per control reached, until the chain comes back to the first one.
bool WalkFocus(QWidget* window, const QString& name, const QString& folder, QTextStream& out)
{
    window->activateWindow();
    if (!WaitFor([&] {
            QWidget* f = QApplication::focusWidget();
            return window->isActiveWindow() && f != nullptr && window->isAncestorOf(f);
        }))
        return false;
    QWidget* first = QApplication::focusWidget();
    QWidget* focused = first;
    for (int n = 0; n < 20; ++n) {
        QCoreApplication::processEvents();
        const QImage on = Around(window, focused);
        QWidget* before = focused;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(before, &press);
        QCoreApplication::sendEvent(before, &release);
        // A chain of one keeps the focus where it is: it is measured against no focus at all.
        const bool alone = !WaitFor([&] { return QApplication::focusWidget() != before; }, 1000);
        if (alone)
            before->clearFocus();
        focused = alone ? first : QApplication::focusWidget();
        QCoreApplication::processEvents();
        const QImage off = Around(window, before);
        int changed = 0;
        double contrast = 1;
        if (on.size() == off.size()) {
            for (int y = 0; y < on.height(); ++y)
                for (int x = 0; x < on.width(); ++x)
                    if (on.pixel(x, y) != off.pixel(x, y)) {
                        ++changed;
                        contrast = std::max(contrast, ContrastRatio(QColor(on.pixel(x, y)),
                                                                    QColor(off.pixel(x, y))));
                    }
        }
        on.save(QStringLiteral("%1/focus-%2-%3-%4.png")
                    .arg(folder, name, QString::number(n), before->objectName()));
        out << "focus " << name << ' ' << before->objectName() << ' ' << changed << ' ' << contrast
            << "\n";
        if (focused == first || focused == nullptr || !window->isAncestorOf(focused))
            break;
    }
    return true;
}

// `name` names the window's state in the lines; its object name by default.
bool WalkFocus(QWidget* window, const QString& folder, QString name = {})
{
    QFile file(folder + QStringLiteral("/focus.txt"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    QTextStream out(&file);
    if (name.isEmpty())
        name = window->objectName();
    const bool walked = WalkFocus(window, name, folder, out);
    if (!walked)
        out << "focus " << name << " unreached 0 1\n";
    return walked && out.status() == QTextStream::Ok;
}

// How many pixels a menu bar title's mnemonic changes as `bar`'s style draws it: "File(&F)"
// against "File(F)", which show the same letters.
int UnderlinePixels(QMenuBar* bar)
{
    QStyleOptionMenuItem option;
    option.initFrom(bar);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.rect = QRect(0, 0, 80, bar->height());
    option.state |= QStyle::State_Enabled;
    option.font = bar->font();
    const auto draw = [&](const QString& text) {
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(bar->palette().color(QPalette::Window));
        QPainter painter(&image);
        option.text = text;
        bar->style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, bar);
        painter.end();
        return image;
    };
    const QImage with = draw(QStringLiteral("File(&F)"));
    const QImage without = draw(QStringLiteral("File(F)"));
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            changed += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
    return changed;
}

// How many pixels the drop-down arrow adds to tool button `button` as its style draws it: the
// button drawn as a menu button against the same button drawn without a menu.
int ArrowPixels(QToolButton* button)
{
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.toolButtonStyle = button->toolButtonStyle();
    option.subControls = QStyle::SC_ToolButton;
    option.state |= QStyle::State_AutoRaise | QStyle::State_Enabled;
    option.font = button->font();
    const auto draw = [&](bool menu) {
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(button->palette().color(QPalette::Window));
        QPainter painter(&image);
        option.features = menu ? QStyleOptionToolButton::HasMenu : QStyleOptionToolButton::None;
        button->style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, button);
        painter.end();
        return image;
    };
    const QImage with = draw(true);
    const QImage without = draw(false);
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            changed += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
    return changed;
}

// Opens the about box through the Help menu's command, saves it and what its title needs.
bool SaveAbout(TQuillet_FormMain* main, const QString& folder, QTextStream& geometry)
{
    bool saved = false;
    bool looked = false;
    QTimer::singleShot(0, main, [&] {
        looked = true;
        QPointer<QWidget> box;
        if (!WaitFor([&] {
                box = QApplication::activeModalWidget();
                return box != nullptr && box->objectName() == QStringLiteral("AboutBox") &&
                       box->isVisible() && QApplication::focusWidget() != nullptr &&
                       box->isAncestorOf(QApplication::focusWidget());
            })) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
            return;
        }
        // The title in the title-bar font, bold and a fifth larger than the toolkit's, with
        // room for four frame buttons each a title bar high: what a window manager draws.
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        const QFontMetrics metrics(font);
        const int room =
            metrics.horizontalAdvance(box->windowTitle()) + 4 * (metrics.height() + 6) + 16;
        geometry << "about_title " << room << ' ' << box->width() << "\n";
        saved = box->grab().save(folder + QStringLiteral("/about.png"));
        WalkFocus(box, folder);
        if (auto* dialog = qobject_cast<QDialog*>(box.data()))
            dialog->reject();
    });
    main->Command(QStringLiteral("dxBarButton_Help_About"))->trigger();
    // Without a box the look has not run yet: it runs here, while what it uses is in scope.
    WaitFor([&] { return looked; });
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quillet_look_helper FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    CreateProgramWindows();
    TQuillet_FormMain* main = Quillet_FormMain;
    int status = 1;
    bool wizardSaved = false;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &app, [&] {
        if (!steps.isActive())
            return; // a turn queued while the last one ran events
        if (!wizardSaved) {
            if (!Quillet_FormScanWizard->isVisible())
                return;
            wizardSaved =
                Quillet_FormScanWizard->grab().save(folder + QStringLiteral("/wizard.png"));
            steps.stop(); // the walk runs events: no second turn meanwhile
            QFile::remove(folder + QStringLiteral("/focus.txt"));
            WalkFocus(Quillet_FormScanWizard, folder);
            // In folder mode the path and its picker take part; the mode is chosen by key.
            Quillet_FormScanWizard->RadioButton_ScanDrive->setFocus();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(Quillet_FormScanWizard->RadioButton_ScanDrive, &down);
            WaitFor([] { return Quillet_FormScanWizard->RadioButton_ScanFolder->isChecked(); });
            WalkFocus(Quillet_FormScanWizard, folder,
                      QStringLiteral("Quillet_FormScanWizard-folder"));
            steps.start();
            Quillet_FormScanWizard->reject();
            return;
        }
        if (Quillet_FormScanWizard->isVisible())
            return;
        steps.stop();
        main->AddScanResults({{QStringLiteral("/data/alpha/"), QStringLiteral("01/02/2024"), {}},
                              {QStringLiteral("/data/beta/"), QStringLiteral("03/04/2024"), {}},
                              {QStringLiteral("/data/gamma/"), QStringLiteral("05/06/2024"), {}}});
        main->FListModel->SetChecked(1, true);
        main->ListView_Main->clearSelection();
        QCoreApplication::processEvents();
        QFile geometry(folder + QStringLiteral("/geometry.txt"));
        bool saved = main->grab().save(folder + QStringLiteral("/main.png")) &&
                     geometry.open(QIODevice::WriteOnly | QIODevice::Text);
        if (saved) {
            QTextStream out(&geometry);
            out << Line("tick0", TickBox(main, 0)) << Line("tick1", TickBox(main, 1))
                << Line("cell0", Cell(main, 0)) << Line("cell1", Cell(main, 1))
                << Line("menubar", In(main, main->menuBar()))
                << Line("toolbar", In(main, main->dxBarManager_MainBar_Tool))
                << Line("statusbar", In(main, main->statusBar()));
            out << "dark " << (PaletteIsDark(QApplication::palette()) ? 1 : 0) << "\n";
            if (auto* menu =
                    main->findChild<QMenu*>(QStringLiteral("dxBarSubItem_ExclusionFolder")))
                if (auto* dropDown = qobject_cast<QToolButton*>(
                        main->dxBarManager_MainBar_Tool->widgetForAction(menu->menuAction())))
                    out << "arrow " << ArrowPixels(dropDown) << "\n";
            out << "underline " << UnderlinePixels(main->menuBar()) << "\n";
            saved = SaveAbout(main, folder, out) && out.status() == QTextStream::Ok;
        }
        geometry.close();
        main->ListView_Main->setFocus();
        saved = WalkFocus(main, folder) && saved;
        Quillet_FormRestore->show();
        QCoreApplication::processEvents();
        saved = saved && Quillet_FormRestore->grab().save(folder + QStringLiteral("/restore.png"));
        saved = WalkFocus(Quillet_FormRestore, folder) && saved;
        Quillet_FormRestore->hide();
        Quillet_FormExclusion->show();
        saved = WalkFocus(Quillet_FormExclusion, folder) && saved;
        Quillet_FormExclusion->hide();
        status = saved ? 0 : 1;
        QCoreApplication::quit();
    });
    steps.start(20);
    main->show();
    app.exec();
    DestroyProgramWindows();
    return status;
}
