// SPDX-License-Identifier: MIT
#include "platform/gui/DisplayCheck.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <cstring>

namespace {

// A variable set to an empty value counts as not set.
bool IsSet(const char* name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

// A display named in WAYLAND_DISPLAY counts without a look at its socket; only the default one has
// to exist as a file. With XDG_RUNTIME_DIR=/run/user/1000 and no name given, that is
// /run/user/1000/wayland-0.
bool WaylandThere()
{
    QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!socket.startsWith(u'/')) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return IsSet("WAYLAND_DISPLAY"); // Qt cannot find it, but the user named one
        socket = runtime + u'/' + socket;
    }
    return IsSet("WAYLAND_DISPLAY") || QFileInfo(socket).exists();
}

} // namespace

bool DisplayCanOpen(int argc, char* argv[])
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    bool displayOption = false;
    // Stops one short of the end because both options need a value after them; a repeated
    // -platform overrides the earlier one and the environment.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            platforms = argv[i + 1];
        else if (std::strcmp(argv[i], "-display") == 0)
            displayOption = true;
    }
    const bool x11 = displayOption || IsSet("DISPLAY");
    if (platforms.isEmpty()) {
        if (!x11 && IsSet("WAYLAND_DISPLAY")) {
            // Qt reads this variable while the application object is being built.
            qputenv("QT_QPA_PLATFORM", "wayland");
            return true;
        }
        return x11 || WaylandThere();
    }
    // A list ("wayland;xcb") is tried in order: any one that can open is enough.
    for (const QByteArray& entry : platforms.split(';')) {
        // Drops the platform's own parameters: "vnc:size=800x600" is judged as "vnc".
        const QByteArray name = entry.split(':').constFirst().trimmed();
        if (name == "xcb") {
            if (x11)
                return true;
        } else if (name.startsWith("wayland")) {
            // The prefix also covers variants such as "wayland-egl".
            if (WaylandThere())
                return true;
        } else if (!name.isEmpty()) {
            return true; // needs no display server
        }
    }
    // Empty entries prove nothing, so "xcb;" without an X11 display ends here.
    return false;
}
