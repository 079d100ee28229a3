// SPDX-License-Identifier: MIT
#include "controls/Skin.h"

#include "controls/Contrast.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Each bar gets its own sheet rather than the window one: a sheet on the window would put every
// widget under it, the result list with its many rows included, through the slower style-sheet
// style, and would reach the pop-up menus and dialogs parented to the window.

// Pale blue bars with darker blue edges, light gold for the item under the mouse and a deeper
// orange while it is held down, dark blue text, grey for disabled entries.
const char* const KMenuBarSheet = R"(
QMenuBar#dxBarManager_MainBar_Menu {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #e4eefb, stop: 1 #cfdff4);
    border: none;
    border-bottom: 1px solid #a3bfe3;
    color: #15428b;
    padding: 1px 2px;
}
QMenuBar#dxBarManager_MainBar_Menu::item {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 2px;
    padding: 3px 8px;
    margin: 1px 0px;
    color: #15428b;
}
QMenuBar#dxBarManager_MainBar_Menu::item:selected {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fff8dc, stop: 0.5 #ffe9a8,
                                stop: 1 #ffd97a);
    border-color: #e3b857;
}
QMenuBar#dxBarManager_MainBar_Menu::item:pressed {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fcd9a0, stop: 0.5 #fbc274,
                                stop: 1 #f9ad55);
    border-color: #c5893a;
}
QMenuBar#dxBarManager_MainBar_Menu::item:disabled {
    color: #8d8d8d;
}
)";

const char* const KToolBarSheet = R"(
QToolBar#dxBarManager_MainBar_Tool {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #e3edfa, stop: 0.45 #d6e4f6,
                                stop: 0.55 #cbdcf3, stop: 1 #bfd3ef);
    border: none;
    border-top: 1px solid #f4f8fd;
    border-bottom: 1px solid #8eafdc;
    padding: 2px 3px;
    spacing: 2px;
}
QToolBar#dxBarManager_MainBar_Tool::separator {
    background: #9bb9e2;
    width: 1px;
    margin: 5px 3px;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 2px 5px 1px 5px;
    min-width: 40px;
    color: #15428b;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton:hover {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fffbe6, stop: 0.45 #ffeaa9,
                                stop: 0.55 #ffdf86, stop: 1 #ffe9a6);
    border-color: #dcb14c;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton:pressed,
QToolBar#dxBarManager_MainBar_Tool QToolButton:checked,
QToolBar#dxBarManager_MainBar_Tool QToolButton:open {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f8c98b, stop: 0.45 #fbb667,
                                stop: 0.55 #f9a143, stop: 1 #fbc77c);
    border-color: #c0833a;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton:disabled {
    color: #8d8d8d;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton[popupMode="2"] {
    padding-right: 12px;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton::menu-indicator {
    subcontrol-origin: padding;
    subcontrol-position: bottom right;
    right: 3px;
    bottom: 4px;
}
QToolBar#dxBarManager_MainBar_Tool QToolButton::menu-indicator:pressed,
QToolBar#dxBarManager_MainBar_Tool QToolButton::menu-indicator:open {
    right: 2px;
    bottom: 3px;
}
)";

const char* const KStatusBarSheet = R"(
QStatusBar#dxStatusBar_Main {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dbe7f7, stop: 1 #c4d7f0);
    border-top: 1px solid #8eafdc;
    color: #15428b;
}
QStatusBar#dxStatusBar_Main::item {
    border: none;
}
QStatusBar#dxStatusBar_Main QLabel {
    color: #15428b;
    padding: 1px 4px;
}
QStatusBar#dxStatusBar_Main QLabel:disabled {
    color: #8d8d8d;
}
)";

template <typename TBar> void Style(QMainWindow* window, const char* name, const char* sheet)
{
    if (auto* bar = window->findChild<TBar*>(QLatin1String(name)))
        bar->setStyleSheet(QLatin1String(sheet));
}

} // namespace

QColor SkinWindowColour(const QPalette& palette)
{
    return PaletteIsDark(palette) ? palette.color(QPalette::Window) : QColor(227, 239, 255);
}

void ApplyOffice2007BlueSkin(QMainWindow* window)
{
    if (window == nullptr || PaletteIsDark(window->palette()))
        return;
    // Looked up by name, not through menuBar(), which would create a bar the window lacks.
    Style<QMenuBar>(window, "dxBarManager_MainBar_Menu", KMenuBarSheet);
    Style<QToolBar>(window, "dxBarManager_MainBar_Tool", KToolBarSheet);
    Style<QStatusBar>(window, "dxStatusBar_Main", KStatusBarSheet);
}
