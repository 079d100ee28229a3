// SPDX-License-Identifier: MIT
#pragma once

// What a desktop program prints, and exits 1 after, when it has no display to show its windows
// on; Qt itself would abort.
inline constexpr const char* KNoDisplayMessage =
    "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";

// Whether the window system Qt is told to use (-platform NAME among the arguments, else
// QT_QPA_PLATFORM, else the desktop's own, X11 or Wayland) has a display to connect to: X11
// needs DISPLAY (or -display), Wayland WAYLAND_DISPLAY or the default socket in
// XDG_RUNTIME_DIR. Platforms without a display (offscreen, vnc, eglfs) always can. When no
// platform is named and only a Wayland display is there, names "wayland" for Qt, which would
// try X11 first. Call before the application object exists; main thread.
bool DisplayCanOpen(int argc, char* argv[]);
