// SPDX-License-Identifier: MIT
#include "controls/MenuTitleAccessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// One title of a menu bar, as Qt's own menu item reads it but for its name.
class TMenuTitleAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TMenuTitleAccessible(QMenuBar* bar, QAction* action) : FBar(bar), FAction(action) {}

    // Either object can be destroyed while an assistive tool still holds this interface, so the
    // methods that need both check this first.
    bool isValid() const override { return FBar != nullptr && FAction != nullptr; }
    QObject* object() const override { return FAction; }
    QWindow* window() const override
    {
        // The handle is null until the top-level widget has a native window.
        return FBar != nullptr ? FBar->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(FBar.data());
    }
    // The drop-down menu is the title's single child, at index 0.
    int childCount() const override { return Menu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && Menu() != nullptr ? QAccessible::queryAccessibleInterface(Menu())
                                               : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && Menu() != nullptr && child->object() == Menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (FAction == nullptr)
            return {};
        if (kind == QAccessible::Name)
            return MenuTitleName(FAction->text());
        if (kind == QAccessible::Accelerator) {
            // The key comes from the "&" in the raw caption, so it must be read before
            // MenuTitleName strips the mark: "&File" gives Alt+F.
            const QKeySequence key = QKeySequence::mnemonic(FAction->text());
            return key.toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // actionGeometry is relative to the menu bar, whereas accessibility rectangles are in
        // screen coordinates.
        const QRect area = FBar->actionGeometry(FAction);
        return {FBar->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = true;
        state.hasPopup = Menu() != nullptr;
        state.disabled = !FAction->isEnabled();
        state.invisible = !FAction->isVisible();
        state.focused = FBar->activeAction() == FAction;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The explicit cast yields the action interface's subobject, which differs from the
        // address of the whole object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override
    {
        // Making the action active on the bar opens its menu, as a click would; disabled titles
        // ignore the request.
        if (isValid() && name == showMenuAction() && FAction->isEnabled())
            FBar->setActiveAction(FAction);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* Menu() const { return FAction != nullptr ? FAction->menu<QMenu*>() : nullptr; }

    // Guarded pointers, because this object owns neither the bar nor the action; each turns null
    // when its target is destroyed.
    QPointer<QMenuBar> FBar;
    QPointer<QAction> FAction;
};

// Qt calls this factory with a class name and an object. Only an action that has a menu and sits
// in a menu bar gets the custom interface; nullptr for everything else lets other factories
// answer.
QAccessibleInterface* MenuTitleAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto* action = static_cast<QAction*>(object);
    if (action->menu<QMenu*>() == nullptr)
        return nullptr;
    // An action can be shown by several widgets; the first menu bar found becomes the title's
    // parent.
    for (QObject* user : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QMenuBar*>(user))
            return new TMenuTitleAccessible(bar, action);
    }
    return nullptr;
}

} // namespace

QString MenuTitleName(const QString& caption)
{
    // Matches one bracketed key with any spaces before it, at the end of the caption only. "File
    // (&F)" becomes "File", but "Save(&S)..." keeps its brackets and reads "Save(S)...".
    static const QRegularExpression mnemonic(u"\\s*\\(&[^)]\\)$"_s);
    QString name = caption;
    // Must run before the "&" marks are removed, since the pattern recognises the bracketed key by
    // its "&".
    name.remove(mnemonic);
    // A doubled "&&" is a plain ampersand; any other single "&" only marks a key.
    name.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
    // By now "R&&D &Tools" has become "R&D Tools"; trimming drops spaces left at either end.
    return name.trimmed();
}

void InstallMenuTitleAccessibility()
{
    // The flag keeps the factory from being registered again on repeated calls; it has no lock,
    // hence the GUI thread rule.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&MenuTitleAccessible);
}
