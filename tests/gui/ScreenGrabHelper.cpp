// SPDX-License-Identifier: MIT
// Saves the whole screen of the display in DISPLAY as a PNG file: the end-to-end test's
// screenshots, taken with nothing installed beyond Qt.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quillet_screen_grab FILE.png\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "quillet_screen_grab: cannot save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
