#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages given (default: what building and testing Quillet needs) when
# any of them is missing: as root directly, otherwise through sudo, otherwise it prints the
# line to run and fails.
set -euo pipefail

packages=("$@")
if [ ${#packages[@]} -eq 0 ]; then
    packages=(cmake ninja-build g++ qt6-base-dev libqt6svg6 libgtest-dev libgmock-dev
              xvfb xauth util-linux openbox x11-utils xdotool
              dpkg-dev desktop-file-utils appstream man-db strace qt6-translations-l10n lintian
              weston qt6-wayland qt6-gtk-platformtheme qt6ct gnome-themes-extra adwaita-qt6 xdg-utils dbus
              dbus-daemon libfuse3-dev fuse3 acl attr libxml2-utils)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sh -c "$line"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo sh -c "$line"
else
    echo "Quillet needs these packages: ${missing[*]}" >&2
    echo "Run as root: $line" >&2
    exit 1
fi
