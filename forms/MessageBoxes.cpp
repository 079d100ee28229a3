// SPDX-License-Identifier: MIT
#include "forms/MessageBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QPointer>

namespace {

std::function<QMessageBox::StandardButton(const TMessageBoxRequest&)>& Hook()
{
    static std::function<QMessageBox::StandardButton(const TMessageBoxRequest&)> hook;
    return hook;
}

// Room the window manager's title bar takes beside the title: the window's icon and buttons.
constexpr int KTitleBarButtons = 120;

} // namespace

std::unique_ptr<QMessageBox> NewMessageBox(const TMessageBoxRequest& request)
{
    auto box = std::make_unique<QMessageBox>(request.FIcon, request.FTitle, request.FText,
                                             request.FButtons, request.FOwner);
    box->setDefaultButton(request.FDefault);
    // A box sizes itself to its text, so a short text would cut its title short. Title bars
    // use the desktop's font, usually bold.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int titleWidth =
        QFontMetrics(titleFont).horizontalAdvance(request.FTitle) + KTitleBarButtons;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest& request)
{
    if (Hook())
        return Hook()(request);
    // The owner may go while the box is up (the program is told to quit, say) and take its
    // child box with it: that counts as no answer, and the box is not freed a second time.
    const QPointer<QMessageBox> box = NewMessageBox(request).release();
    const int result = box->exec();
    if (box.isNull())
        return QMessageBox::NoButton;
    const QMessageBox::StandardButton answer =
        box->clickedButton() != nullptr ? box->standardButton(box->clickedButton())
                                        : static_cast<QMessageBox::StandardButton>(result);
    delete box.data();
    return answer;
}

bool Confirm(QWidget* owner, const QString& title, const QString& text)
{
    return ShowMessageBox({owner, QMessageBox::Question, title, text,
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel}) ==
           QMessageBox::Ok;
}

void Inform(QWidget* owner, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    ShowMessageBox({owner, icon, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void SetMessageBoxHook(std::function<QMessageBox::StandardButton(const TMessageBoxRequest&)> hook)
{
    Hook() = std::move(hook);
}
