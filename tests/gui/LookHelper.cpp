// SPDX-License-Identifier: MIT
// A small program for DarkDesktopTest: it makes the program's windows as the entry does, under
// whatever platform theme the environment names, and saves what they look like:
//   <folder>/wizard.png, main.png (three result rows, the second ticked), restore.png
//   <folder>/geometry.txt  one "name x y width height" line per place the test measures, in
//                          main.png's pixels, and "dark 0|1" for the palette
// Data folders come from XDG_CONFIG_HOME, as for the program.
#include "forms/ProgramWindows.h"
#include "forms/ResultListModel.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "controls/Contrast.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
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

} // namespace

// Exits with 0 when the last step saved its files, 1 when it did not and 2 on a wrong argument
// count. The work happens in a timer callback in two stages: picture the wizard and close it, then
// fill and picture the other windows.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quillet_look_helper FOLDER\n", stderr);
        return 2;
    }
    // The folder must exist already; saving a picture does not create it.
    const QString folder = QString::fromLocal8Bit(argv[1]);
    CreateProgramWindows();
    TQuillet_FormMain* main = Quillet_FormMain;
    // Starts as failure, so a program that quits before the last step does not report success.
    int status = 1;
    bool wizardSaved = false;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &app, [&] {
        if (!wizardSaved) {
            if (!Quillet_FormScanWizard->isVisible())
                return;
            wizardSaved =
                Quillet_FormScanWizard->grab().save(folder + QStringLiteral("/wizard.png"));
            Quillet_FormScanWizard->reject();
            // Leaves the callback so that the wizard can finish closing; a later tick does the
            // rest.
            return;
        }
        if (Quillet_FormScanWizard->isVisible())
            return;
        // Stopped before the processEvents() calls below, which would otherwise let the timer
        // enter this callback again.
        steps.stop();
        main->AddScanResults({QStringLiteral("/data/alpha/"), QStringLiteral("/data/beta/"),
                              QStringLiteral("/data/gamma/")},
                             {QStringLiteral("01/02/2024"), QStringLiteral("03/04/2024"),
                              QStringLiteral("05/06/2024")});
        main->FListModel->SetChecked(1, true);
        // A selection highlight would change the colours of the cells in the picture.
        main->ListView_Main->clearSelection();
        // Lets pending layout and updates happen first, so that the picture and the measured
        // places agree.
        QCoreApplication::processEvents();
        QFile geometry(folder + QStringLiteral("/geometry.txt"));
        bool saved = main->grab().save(folder + QStringLiteral("/main.png")) &&
                     geometry.open(QIODevice::WriteOnly | QIODevice::Text);
        if (saved) {
            // Ends with this block, which flushes its text into the file before the file is
            // closed.
            QTextStream out(&geometry);
            out << Line("tick0", TickBox(main, 0)) << Line("tick1", TickBox(main, 1))
                << Line("cell0", Cell(main, 0)) << Line("cell1", Cell(main, 1))
                << Line("menubar", In(main, main->menuBar()))
                << Line("toolbar", In(main, main->dxBarManager_MainBar_Tool))
                << Line("statusbar", In(main, main->statusBar()));
            out << "dark " << (PaletteIsDark(QApplication::palette()) ? 1 : 0) << "\n";
            saved = out.status() == QTextStream::Ok;
        }
        geometry.close();
        Quillet_FormRestore->show();
        QCoreApplication::processEvents();
        // Skipped once an earlier save has failed; one failure is enough for exit status 1.
        saved = saved && Quillet_FormRestore->grab().save(folder + QStringLiteral("/restore.png"));
        Quillet_FormRestore->hide();
        status = saved ? 0 : 1;
        QCoreApplication::quit();
    });
    // Ticks come only from a running event loop, so starting before show() is early enough to
    // catch the wizard whenever it appears.
    steps.start(20);
    main->show();
    app.exec();
    // Widgets must go while the QApplication still exists, so this comes before main returns.
    DestroyProgramWindows();
    return status;
}
