#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Quillet for 64-bit Windows with mingw-w64 and lays out a folder that runs as it is,
# plus a zip of it.
#   tools/windows/build.sh [--qt-only] [--jobs N] [--qt-jobs N] [BUILD_DIR]
# Qt (qtbase, the same version as the host's Qt) is built once for mingw into
# ~/.cache/quillet/qt6-mingw and reused while its stamp matches. Debian's host Qt supplies moc,
# rcc and uic.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
qt_version=6.4.2
qt_jobs=8
jobs=4
qt_only=0
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --qt-only) qt_only=1 ;;
    --jobs) jobs="$2"; shift ;;
    --qt-jobs) qt_jobs="$2"; shift ;;
    -h | --help) sed -n '3,8p' "$0"; exit 0 ;;
    *) build="$1" ;;
    esac
    shift
done
build="${build:-$src/build-windows}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quillet"
qt_prefix="$cache/qt6-mingw"
toolchain="$src/cmake/mingw-w64-x86_64.cmake"
# The stamp says what the cached Qt was built from; a change of version or switches rebuilds it.
qt_switches=(-DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
             -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
             -DFEATURE_dbus=OFF -DBUILD_WITH_PCH=OFF -DFEATURE_tabletevent=OFF)
qt_stamp="qtbase $qt_version mingw-w64-x86_64-posix ${qt_switches[*]}"

step() { printf '== %s (%s)\n' "$*" "$(date -u +%H:%M:%S)"; }

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine64 cmake
          ninja-build qt6-base-dev qt6-base-dev-tools libgtest-dev xz-utils zip dpkg-dev)
install_packages() {
    local p missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || { echo "Run as root: apt-get install -y ${missing[*]}" >&2; exit 1; }
    step "Installing ${missing[*]}"
    # Another installer may hold dpkg's lock for a while: wait for it rather than fail.
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
}

# Debian's source of qtbase, fetched through the archive apt already uses: a deb-src stanza
# beside each deb stanza, with the same URIs, suites, components and keyring.
fetch_qt_source() {
    local into="$1"
    local tarball="$into/qt6-base_$qt_version+dfsg.orig.tar.xz"
    [ -f "$tarball" ] && return 0
    mkdir -p "$into"
    local list=/etc/apt/sources.list.d/quillet-deb-src.sources
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ \
        && ! grep -qs '^deb-src' /etc/apt/sources.list; then
        [ "$(id -u)" -eq 0 ] || { echo "Adding a deb-src source needs root" >&2; exit 1; }
        local f
        for f in /etc/apt/sources.list.d/*.sources; do
            [ "$f" = "$list" ] && continue
            sed -n 's/^Types:.*\bdeb\b.*/Types: deb-src/; /^Types:\|^URIs:\|^Suites:\|^Components:\|^Signed-By:\|^$/p' "$f"
            echo
        done >"$list"
        apt-get -o DPkg::Lock::Timeout=900 update -qq
    fi
    (cd "$into" && apt-get source -qq --download-only qt6-base)
    [ -f "$tarball" ] || { echo "No $tarball after apt-get source" >&2; exit 1; }
}

build_qt() {
    if [ -f "$qt_prefix/quillet-stamp" ] && [ "$(cat "$qt_prefix/quillet-stamp")" = "$qt_stamp" ]; then
        step "Qt $qt_version for mingw: cached in $qt_prefix"
        return 0
    fi
    local work="$cache/qt6-mingw-build"
    fetch_qt_source "$cache/source"
    step "Unpacking qtbase $qt_version"
    rm -rf "$work" "$qt_prefix"
    mkdir -p "$work"
    tar -xJf "$cache/source/qt6-base_$qt_version+dfsg.orig.tar.xz" -C "$work" --strip-components=1
    step "Configuring qtbase for mingw"
    cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${qt_switches[@]}" >"$work/configure.log" \
        || { tail -40 "$work/configure.log"; exit 1; }
    step "Building qtbase for mingw (-j$qt_jobs)"
    ninja -C "$work/build" -j"$qt_jobs" >"$work/build.log" || { tail -40 "$work/build.log"; exit 1; }
    cmake --install "$work/build" >/dev/null
    printf '%s' "$qt_stamp" >"$qt_prefix/quillet-stamp"
    rm -rf "$work"
    step "Qt $qt_version for mingw installed in $qt_prefix"
}

install_packages
build_qt
[ "$qt_only" -eq 1 ] && exit 0

# GoogleTest for mingw, from the source Debian's libgtest-dev ships, beside the cached Qt.
gtest_prefix="$cache/gtest-mingw"
build_gtest() {
    local stamp="googletest $(dpkg-query -W -f='${Version}' libgtest-dev) mingw-w64-x86_64-posix"
    if [ -f "$gtest_prefix/quillet-stamp" ] && [ "$(cat "$gtest_prefix/quillet-stamp")" = "$stamp" ]; then
        return 0
    fi
    step "Building GoogleTest for mingw"
    local work="$cache/gtest-mingw-build"
    rm -rf "$work" "$gtest_prefix"
    cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
        -Dgtest_disable_pthreads=OFF >"$cache/gtest-configure.log" \
        || { tail -20 "$cache/gtest-configure.log"; exit 1; }
    ninja -C "$work" -j"$jobs" >"$cache/gtest-build.log" || { tail -30 "$cache/gtest-build.log"; exit 1; }
    cmake --install "$work" >/dev/null
    printf '%s' "$stamp" >"$gtest_prefix/quillet-stamp"
    rm -rf "$work"
}
build_gtest

step "Building Quillet for Windows in $build"
mkdir -p "$build"
# Qt's toolchain names the mingw one of the checkout Qt was built from, which may be gone: this
# checkout's own is given instead.
"$qt_prefix/bin/qt-cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DQUILLET_WERROR=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    >"$build/quillet-configure.log" || { tail -40 "$build/quillet-configure.log"; exit 1; }
ninja -C "$build" -j"$jobs"

# The folder that runs on Windows as it is: the programs, About.dll, the Qt and mingw run-time
# DLLs they load, the platform plug-in and the language files.
step "Laying out $build/Quillet"
out="$build/Quillet"
rm -rf "$out" "$build/Quillet-windows-x86_64.zip"
mkdir -p "$out/platforms" "$out/styles"
cp "$build"/bin/Quillet.exe "$build"/bin/quillet-scan.exe "$build"/bin/quillet-cli.exe \
    "$build"/bin/About.dll "$out/"
for m in Core Gui Widgets Network; do
    cp "$qt_prefix/bin/Qt6$m.dll" "$out/"
done
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$out/platforms/"
[ -f "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" ] && cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
gcc_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" "$out/"
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
mkdir -p "$out/Toolbox_Language"
cp "$src"/Toolbox_Language/*.lng "$out/Toolbox_Language/"
cp "$src/LICENSE" "$out/LICENSE.txt"
# The run-time DLLs come with their symbols: without them the zip is a third of the size.
x86_64-w64-mingw32-strip --strip-unneeded "$out"/lib*.dll
(cd "$build" && zip -qr Quillet-windows-x86_64.zip Quillet)
step "Done: $out and $build/Quillet-windows-x86_64.zip"
