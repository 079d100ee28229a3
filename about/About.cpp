// SPDX-License-Identifier: MIT
// The About library's two entries, called by name by the program that loads it.
#include "about/AboutTexts.h"
#include "platform/gui/WebOpen.h"

#include <QApplication>
#include <QMessageBox>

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

// The host's language file may translate the text; the answer is a string built now either way.
static QString Translated(const TAboutText& text)
{
    return QCoreApplication::translate(KAboutContext, text.FEnglish, text.FKey);
}

#if ABOUT_ENTRY_SHOW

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
// Returns once the address is on its way to a browser, or the user has been told that none
// opened it: the host may release the library right after the call.
extern "C" __attribute__((visibility("default"))) void NavigateToHomePage()
{
    const QString address = Text(QUILLET_HOMEPAGE_URL);
    if (OpenWebAddressWatched(address, Text("xdg-open"),
                              {Text("x-www-browser"), Text("sensible-browser")}))
        return;
    QMessageBox box(QMessageBox::Warning, Text(QUILLET_NAME),
                    Translated(KAboutNoBrowser) + Text("\n\n") + address, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(Text("MessageBox_NoBrowser"));
    box.exec();
}
#endif
