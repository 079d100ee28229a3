// SPDX-License-Identifier: MIT
// The About library's two entries, called by name by the program that loads it.
#include "about/AboutTexts.h"
#include "platform/gui/WebOpen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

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
namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, bool selectable = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(Text(name));
    label->setTextFormat(Qt::PlainText);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The width the window needs for the window manager to show its whole title: the text in the
// title bar's bold font and room for the frame's icon and buttons, each about a title bar high.
int TitleRoom(const QWidget& window)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar =
        std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                 metrics.height() + 8);
    return metrics.horizontalAdvance(window.windowTitle()) * 5 / 4 + 5 * bar + 32;
}

} // namespace

// Shows the about box modally over the host's active window and returns once it is closed, so
// the host may release the library right after the call.
extern "C" __attribute__((visibility("default"))) void ShowAbout(void* application)
{
    auto* app = static_cast<QApplication*>(application);
    QWidget* owner = app != nullptr ? QApplication::activeWindow() : nullptr;
    QDialog box(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box.setObjectName(Text("AboutBox"));
    box.setWindowTitle(Translated(KAboutCaption));

    auto* icon = new QLabel(&box);
    icon->setObjectName(Text("AboutBox_Icon"));
    const int iconSide = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize) * 3 / 2;
    icon->setPixmap(QApplication::windowIcon().pixmap(iconSide, iconSide));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setVisible(!icon->pixmap().isNull()); // a host without an icon leaves no gap

    QLabel* name = NewLabel(&box, "AboutBox_Name", Text(QUILLET_NAME " " QUILLET_VERSION));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    name->setFont(nameFont);
    QLabel* info = NewLabel(&box, "AboutBox_Info", Translated(KAboutInfo));
    info->setWordWrap(true);

    // Label on the left, value on the right, as desktop about boxes list their facts.
    auto* facts = new QGridLayout;
    facts->setColumnStretch(1, 1);
    int row = 0;
    const auto fact = [&](QLabel* label, QWidget* value) {
        facts->addWidget(label, row, 0, Qt::AlignTop);
        facts->addWidget(value, row, 1);
        label->setBuddy(value);
        ++row;
    };
    QLabel* licence = NewLabel(&box, "AboutBox_Licence",
                               Translated(KAboutLicence).replace(Text("%1"), Text("MIT")));
    facts->addWidget(licence, row++, 0, 1, 2);
    auto* link = new QLabel(&box);
    link->setObjectName(Text("AboutBox_Homepage"));
    const QString address = Text(QUILLET_HOMEPAGE_URL);
    link->setTextFormat(Qt::RichText);
    link->setText(Text("<a href=\"%1\">%2</a>").arg(address, address.toHtmlEscaped()));
    // By mouse: the keyboard reaches the same address through Help > Homepage, and a label's
    // focused link shows no frame a user could see.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(link, &QLabel::linkActivated, &box,
                     [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    fact(NewLabel(&box, "AboutBox_HomepageLabel", Translated(KAboutHomepage)), link);
    const QString folder =
        app != nullptr ? app->property(KAboutDataFolderProperty).toString() : QString();
    if (!folder.isEmpty())
        fact(NewLabel(&box, "AboutBox_DataFolderLabel", Translated(KAboutDataFolder)),
             NewLabel(&box, "AboutBox_DataFolder", folder, true));
    QLabel* qt = NewLabel(&box, "AboutBox_QtVersion",
                          Translated(KAboutQt).replace(Text("%1"), Text(qVersion())));
    facts->addWidget(qt, row++, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* close = buttons->addButton(Translated(KAboutClose), QDialogButtonBox::RejectRole);
    close->setObjectName(Text("AboutBox_Close"));
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(info);
    text->addSpacing(box.fontMetrics().height() / 2);
    text->addLayout(facts);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(box.fontMetrics().height());
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // Wide enough for its title and its lines, never wider than the screen it opens on.
    int width = std::max(box.sizeHint().width(), TitleRoom(box));
    if (const QScreen* screen = owner != nullptr ? owner->screen() : QApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    box.setMinimumWidth(width);
    close->setFocus();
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
