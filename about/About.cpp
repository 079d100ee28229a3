// SPDX-License-Identifier: MIT
// The About library's two entries, called by name by the program that loads it.
#include "about/AboutTexts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

// Texts are built at run time, never as literals in this library's memory: a string the host
// keeps (a copied caption, an address) must stay valid after the host releases the library.
static QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

#ifndef ABOUT_ENTRY_SHOW
#define ABOUT_ENTRY_SHOW 1
#endif
#ifndef ABOUT_ENTRY_HOMEPAGE
#define ABOUT_ENTRY_HOMEPAGE 1
#endif

#if ABOUT_ENTRY_SHOW
// The host's language file may translate the text; the answer is a string built now either way.
static QString Translated(const TAboutText& text)
{
    return QCoreApplication::translate(KAboutContext, text.FEnglish, text.FKey);
}

// Shows the about box modally over the host's active window and returns once it is closed, so
// the host may release the library right after the call.
extern "C" __attribute__((visibility("default"))) void ShowAbout(void* application)
{
    auto* app = static_cast<QApplication*>(application);
    QWidget* owner = app != nullptr ? QApplication::activeWindow() : nullptr;
    QMessageBox box(QMessageBox::Information, Translated(KAboutCaption),
                    Text(QUILLET_NAME " " QUILLET_VERSION), QMessageBox::Ok, owner);
    box.setObjectName(Text("AboutBox"));
    box.setInformativeText(Translated(KAboutInfo));
    box.exec();
}
#endif

#if ABOUT_ENTRY_HOMEPAGE
extern "C" __attribute__((visibility("default"))) void NavigateToHomePage()
{
    QDesktopServices::openUrl(QUrl(Text(QUILLET_HOMEPAGE_URL)));
}
#endif
