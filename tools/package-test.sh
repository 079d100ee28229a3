#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a finished build folder and checks it.
#   tools/package-test.sh [--install] [BUILD_DIR]      (BUILD_DIR: build by default)
# Always: the package's computed dependencies and contents, lintian's verdict (no error or
# warning), unpacked into a scratch root, with quillet-scan --version run from there and both
# tools shown to ignore the tests' QUILLET_TEST_SYSTEM_ROOT. A BUILD_DIR with the test seams
# (any development build) is packed from BUILD_DIR-package, built without them first. With
# --install, and always under CI (CI=true): installs it on this machine, runs quillet-scan from
# the installed package and removes it again, checking that nothing of it is left. Nothing is
# installed into / otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
[ "${CI:-}" = true ] && install=1
build=build
for arg in "$@"; do
    case $arg in
    --install) install=1 ;;
    -h | --help)
        sed -n '3,11s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *) build=$arg ;;
    esac
done

status=0
fail() {
    echo "package-test: $*" >&2
    status=1
}

out=$(mktemp -d /tmp/quillet-package.XXXXXX)
trap 'rm -rf "$out"' EXIT
chmod 755 "$out" # apt reads the package as its own unprivileged user
# The package comes from a build whose programs ignore the tests' seams (a development build
# honours them, and CPack refuses to pack one): made beside the given build, with its build
# type, without the tests.
if grep -qx 'QUILLET_TEST_SEAMS:BOOL=ON' "$build/CMakeCache.txt"; then
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
    shipped=${build%/}-package
    echo "package: building $shipped without the test seams"
    cmake -S . -B "$shipped" -G "${generator:-Ninja}" -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}" \
        -DQUILLET_BUILD_TESTS=OFF -DQUILLET_TEST_SEAMS=OFF -DQUILLET_WERROR=ON \
        >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; exit 1; }
    cmake --build "$shipped" -j "${QUILLET_JOBS:-4}" >"$out/build.log" 2>&1 ||
        { tail -n 50 "$out/build.log" >&2; exit 1; }
    build=$shipped
fi
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package-test: no single .deb" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# dpkg-shlibdeps worked out the libraries; the Qt plugins are named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for needed in libc6 libqt6core6 libqt6widgets6 libqt6dbus6 qt6-qpa-plugins libqt6svg6; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

suggests=$(dpkg-deb -f "$deb" Suggests)
grep -qE "(^|, )bash-completion( |,|$)" <<<"$suggests" || fail "Suggests lacks bash-completion"

# The listing shows a link as "name -> target": the name is the field before the arrow.
contents=$(dpkg-deb -c "$deb" | awk '{ if ($(NF-1) == "->") print $(NF-2); else print $NF }')
arch_libdir=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in ./usr/bin/Quillet ./usr/bin/quillet ./usr/bin/quillet-scan ./usr/bin/quillet-cli \
    "$arch_libdir/quillet/libAbout.so" ./usr/share/doc/quillet/changelog.gz \
    ./usr/share/applications/org.example.quillet.desktop \
    ./usr/share/metainfo/org.example.quillet.metainfo.xml \
    ./usr/share/kio/servicemenus/org.example.quillet.findempty.desktop \
    ./usr/share/man/man1/quillet-scan.1.gz ./usr/share/bash-completion/completions/quillet-scan \
    ./usr/share/man/man1/quillet-cli.1.gz ./usr/share/bash-completion/completions/quillet-cli; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

# Debian's own checks: an error or a warning fails the package.
lintian_options=(--fail-on error,warning --tag-display-limit 0)
if ! lintian "${lintian_options[@]}" "$deb" >"$out/lintian.log" 2>&1; then
    cat "$out/lintian.log" >&2
    fail "lintian rejects the package"
fi
grep -E '^[EW]: ' "$out/lintian.log" >&2 && fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$out/root"
"$out/root/usr/bin/quillet-scan" --version >/dev/null || fail "the unpacked quillet-scan does not run"
# The shipped tools ignore the tests' QUILLET_TEST_SYSTEM_ROOT: with it, an empty folder in the
# temporary folder is listed; without, it lies in one of the system's trees and nothing is.
mkdir -p "$out/tree/empty" "$out/config"
seam_ignored() { # TOOL [ARGUMENT...]: true when the tool lists nothing of the tree
    local rows
    rows=$(QUILLET_TEST_SYSTEM_ROOT=/nonexistent XDG_CONFIG_HOME="$out/config" "$@" 2>/dev/null) || true
    [ -z "$rows" ]
}
seam_ignored "$out/root/usr/bin/quillet-scan" "$out/tree" ||
    fail "the unpacked quillet-scan honours QUILLET_TEST_SYSTEM_ROOT"
seam_ignored "$out/root/usr/bin/quillet-cli" scan "$out/tree" ||
    fail "the unpacked quillet-cli honours QUILLET_TEST_SYSTEM_ROOT"
# The folder entries as packaged: the desktop entry valid, KDE's service menu valid but for the
# MimeType and Actions that service menus take and the freedesktop validator keeps for
# applications.
desktop-file-validate "$out/root/usr/share/applications/org.example.quillet.desktop" >&2 ||
    fail "desktop-file-validate rejects the packaged desktop entry"
objections=$(desktop-file-validate \
    "$out/root/usr/share/kio/servicemenus/org.example.quillet.findempty.desktop" 2>&1 |
    grep -vE 'key "(MimeType|Actions)" is present in group "Desktop Entry", but the type is "Service"' ||
    true)
[ -z "$objections" ] || fail "desktop-file-validate rejects the packaged service menu: $objections"

if [ "$install" -eq 1 ]; then
    if dpkg-query -W -f='${Status}' quillet 2>/dev/null | grep -q 'ok installed'; then
        echo "package-test: a quillet package is installed already; leaving it alone" >&2
        exit 1
    fi
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" >"$out/apt.log" 2>&1 ||
        { cat "$out/apt.log" >&2; exit 1; }
    files=$(dpkg-query -L quillet)
    if version=$(/usr/bin/quillet-scan --version); then
        echo "installed: $version"
    else
        fail "the installed quillet-scan does not run"
    fi
    seam_ignored /usr/bin/quillet-scan "$out/tree" ||
        fail "the installed quillet-scan honours QUILLET_TEST_SYSTEM_ROOT"
    "${sudo[@]}" dpkg -r quillet >"$out/remove.log" 2>&1 || { cat "$out/remove.log" >&2; exit 1; }
    dpkg-query -W -f='${Status}' quillet 2>/dev/null | grep -q 'ok installed' &&
        fail "quillet is still installed"
    while IFS= read -r path; do
        [ -f "$path" ] || [ -L "$path" ] && fail "left behind: $path"
    done <<<"$files"
    echo "removed cleanly"
fi
exit $status
