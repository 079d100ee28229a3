// SPDX-License-Identifier: MIT
#include "forms/MessageBoxes.h"

namespace {

std::function<QMessageBox::StandardButton(const TMessageBoxRequest&)>& Hook()
{
    static std::function<QMessageBox::StandardButton(const TMessageBoxRequest&)> hook;
    return hook;
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest& request)
{
    if (Hook())
        return Hook()(request);
    QMessageBox box(request.FIcon, request.FTitle, request.FText, request.FButtons, request.FOwner);
    box.setDefaultButton(request.FDefault);
    const int result = box.exec();
    return box.clickedButton() != nullptr ? box.standardButton(box.clickedButton())
                                          : static_cast<QMessageBox::StandardButton>(result);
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
