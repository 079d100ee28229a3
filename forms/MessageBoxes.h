// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

#include <functional>
#include <memory>

// Every message box of the program goes through here, so tests can answer them.
struct TMessageBoxRequest
{
    QWidget* FOwner;
    QMessageBox::Icon FIcon;
    QString FTitle;
    QString FText;
    QMessageBox::StandardButtons FButtons;
    QMessageBox::StandardButton FDefault;
};

// The box ShowMessageBox shows, not yet shown: at least as wide as its title needs, so the title
// bar does not cut the title short.
std::unique_ptr<QMessageBox> NewMessageBox(const TMessageBoxRequest& request);

// Shows a modal box owned by `request.FOwner` and returns the button the user chose
// (QMessageBox::NoButton when the box was closed otherwise). GUI thread.
QMessageBox::StandardButton ShowMessageBox(const TMessageBoxRequest& request);

// A confirmation: OK and Cancel, the question icon, Cancel as the default. True only on OK.
bool Confirm(QWidget* owner, const QString& title, const QString& text);

// A completion note: an OK button with the information (or warning) icon.
void Inform(QWidget* owner, const QString& title, const QString& text,
            QMessageBox::Icon icon = QMessageBox::Information);

// Tests answer the boxes here instead of a user; an empty function restores the real boxes.
void SetMessageBoxHook(std::function<QMessageBox::StandardButton(const TMessageBoxRequest&)> hook);
