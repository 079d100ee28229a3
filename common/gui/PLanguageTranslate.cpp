// SPDX-License-Identifier: MIT
#include "common/gui/PLanguageTranslate.h"

#include "common/PLanguage.h"

#include "common/gui/LanguageTemplate.h"

#include "controls/StatusBarPanels.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The tab widget whose page `widget` is, else null. Pages sit in the tab widget's own stack.
QTabWidget* OwningTabWidget(QWidget* widget)
{
    auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
    if (stack == nullptr)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (tabs == nullptr || tabs->indexOf(widget) < 0)
        return nullptr;
    return tabs;
}

void AppendPreOrder(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& items)
{
    items.append(item);
    for (int i = 0; i < item->childCount(); ++i)
        AppendPreOrder(item->child(i), items);
}

// Walks one window's texts. Every text goes through FRead (key, current text) and is replaced
// by what it returns, so the same walk translates a window and lists its keys.
class TFormTranslator
{
public:
    using TRead = std::function<QString(const QString& key, const QString& current)>;

    explicit TFormTranslator(TRead read) : FRead(std::move(read)) {}

    QString Text(const QString& key, const QString& current) const { return FRead(key, current); }

    QString Caption(const QString& name, const QString& current) const
    {
        return Text(name + u".Caption"_s, current);
    }

    static QString Indexed(const QString& name, const QString& list, qsizetype index,
                           const QString& property)
    {
        return name + u'.' + list + u'[' + QString::number(index) + u"]."_s + property;
    }

    // Translates one object as the first kind of the table it belongs to; the order of the tests
    // is that of the table, so a subclass takes its base's place only where the table says so.
    void Translate(QObject* object) const
    {
        const QString name = object->objectName();
        if (auto* widget = qobject_cast<QWidget*>(object);
            widget && !widget->accessibleName().isEmpty())
            widget->setAccessibleName(Text(name + u".AccessibleName"_s, widget->accessibleName()));
        if (auto* label = qobject_cast<QLabel*>(object)) {
            // A label that shows a picture is a picture: setting a text would drop the image.
            if (!label->text().isEmpty() || label->pixmap().isNull())
                label->setText(Caption(name, label->text()));
        } else if (auto* push = qobject_cast<QPushButton*>(object)) {
            push->setText(Caption(name, push->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
            group->setTitle(Caption(name, group->title()));
        } else if (auto* check = qobject_cast<QCheckBox*>(object)) {
            check->setText(Caption(name, check->text()));
        } else if (auto* radio = qobject_cast<QRadioButton*>(object)) {
            radio->setText(Caption(name, radio->text()));
        } else if (auto* action = qobject_cast<QAction*>(object)) {
            if (!action->isSeparator())
                action->setText(Caption(name, action->text()));
        } else if (auto* tool = qobject_cast<QToolButton*>(object)) {
            tool->setText(Caption(name, tool->text()));
        } else if (QTabWidget* tabs = object->isWidgetType()
                                          ? OwningTabWidget(static_cast<QWidget*>(object))
                                          : nullptr) {
            const int index = tabs->indexOf(static_cast<QWidget*>(object));
            tabs->setTabText(index, Caption(name, tabs->tabText(index)));
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            menu->setTitle(Caption(name, menu->title()));
        } else if (auto* dock = qobject_cast<QDockWidget*>(object)) {
            dock->setWindowTitle(Caption(name, dock->windowTitle()));
        } else if (auto* status = qobject_cast<TdxStatusBar*>(object)) {
            for (int i = 0; i < status->PanelCount(); ++i) {
                const QString key = Indexed(name, u"Panels"_s, i, u"Text"_s);
                status->SetPanelText(i, Text(key, status->PanelText(i)));
            }
            status->update();
        } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
            for (int i = 0; i < combo->count(); ++i) {
                const QString key = Indexed(name, u"Items"_s, i, u"Caption"_s);
                combo->setItemText(i, Text(key, combo->itemText(i)));
            }
            combo->update();
        } else if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
            QList<QTreeWidgetItem*> items;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                AppendPreOrder(tree->topLevelItem(i), items);
            for (qsizetype i = 0; i < items.size(); ++i) {
                const QString key = Indexed(name, u"Items"_s, i, u"Caption"_s);
                items[i]->setText(0, Text(key, items[i]->text(0)));
            }
        } else if (QAbstractItemModel* model = ListViewModel(object)) {
            for (int i = 0; i < model->columnCount(); ++i) {
                const QString key = Indexed(name, u"Columns"_s, i, u"Caption"_s);
                const QString current = model->headerData(i, Qt::Horizontal).toString();
                model->setHeaderData(i, Qt::Horizontal, Text(key, current));
            }
        }
    }

private:
    // The model of a tree or table view that is not a QTreeWidget (whose items are its texts).
    static QAbstractItemModel* ListViewModel(QObject* object)
    {
        QAbstractItemView* view = qobject_cast<QTreeView*>(object);
        if (view == nullptr)
            view = qobject_cast<QTableView*>(object);
        if (view == nullptr || qobject_cast<QTreeWidget*>(object) != nullptr)
            return nullptr;
        return view->model();
    }

    TRead FRead;
};

// Runs the walk over the named descendants of `parent`, depth first in child order. A dialog
// that the window owns is a window of its own with its own section, so the walk stays out of it
// (pop-up menus are windows too, but their entries belong to the window).
void WalkForm(QObject* parent, const TFormTranslator& translator)
{
    const QObjectList children = parent->children();
    for (QObject* object : children) {
        if (auto* widget = qobject_cast<QWidget*>(object);
            widget != nullptr && widget->isWindow() && qobject_cast<QMenu*>(widget) == nullptr)
            continue;
        if (!object->objectName().isEmpty())
            translator.Translate(object);
        WalkForm(object, translator);
    }
}

} // namespace

void TranslateForm(const TLanguage& language, QObject* root)
{
    if (root == nullptr || root->objectName().isEmpty())
        return;
    const QString name = root->objectName();
    const QString section = language.FSection + u'_' + name;
    const QString captionKey = name + u".Caption"_s;
    auto* window = qobject_cast<QWidget*>(root);
    if (window != nullptr && language.FIni.ValueExists(section, captionKey))
        window->setWindowTitle(language.ReadText(section, captionKey, window->windowTitle()));
    WalkForm(root,
             TFormTranslator([&language, &section](const QString& key, const QString& current) {
                 return language.ReadText(section, key, current);
             }));
}

QList<TFormText> FormTexts(QObject* root)
{
    QList<TFormText> texts;
    if (root == nullptr || root->objectName().isEmpty())
        return texts;
    const QString name = root->objectName();
    if (auto* window = qobject_cast<QWidget*>(root))
        texts.append({name + u".Caption"_s, window->windowTitle()});
    WalkForm(root, TFormTranslator([&texts](const QString& key, const QString& current) {
                 texts.append({key, current});
                 return current;
             }));
    return texts;
}
