#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch root as a package would (prefix /usr, DESTDIR) and checks
# what lands there: exactly the expected files, the desktop entry and metainfo accepted by their
# validators, man pages that render without a warning, completions that know every option the
# scanner offers, and programs that run from the installed tree.
# Usage: InstallTreeTest.sh BUILD_DIR SOURCE_DIR APP_ID LIBDIR_FROM_BIN DATADIR_FROM_BIN
set -euo pipefail
build=$1 source=$2 app_id=$3 libdir_from_bin=$4 datadir_from_bin=$5

root=$(mktemp -d /tmp/quillet-install.XXXXXX)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
cd "$root/usr"

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

# Where the programs look, relative to their own folder, must be where the files went.
libdir=$(realpath -m --relative-to=. "bin/$libdir_from_bin")
datadir=$(realpath -m --relative-to=. "bin/$datadir_from_bin")
expected=(
    bin/Quillet
    bin/quillet
    bin/quillet-scan
    bin/quillet-cli
    "$libdir/libAbout.so"
    "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml"
    "share/kio/servicemenus/$app_id.findempty.desktop"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    share/man/man1/Quillet.1.gz
    share/man/man1/quillet.1.gz
    share/man/man1/quillet-scan.1.gz
    share/man/man1/quillet-cli.1.gz
    share/bash-completion/completions/quillet-scan
    share/bash-completion/completions/quillet-cli
    share/zsh/vendor-completions/_quillet-scan
    share/zsh/vendor-completions/_quillet-cli
    share/fish/vendor_completions.d/quillet-scan.fish
    share/fish/vendor_completions.d/quillet-cli.fish
    share/doc/quillet/copyright
    share/doc/quillet/changelog.gz
)
for lng in "$source"/Toolbox_Language/*.lng; do
    [ -e "$lng" ] && expected+=("$datadir/Toolbox_Language/$(basename "$lng")")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(find . -type f -o -type l | sed 's|^\./||' | sort) \
    >&2; then
    fail "the installed files differ from the expected ones (< expected, > installed)"
fi
[ "$(readlink bin/quillet)" = Quillet ] || fail "bin/quillet is not a link to Quillet"
grep -q '^Keywords=.*\bquillet;' "share/applications/$app_id.desktop" ||
    fail "the desktop entry's keywords lack quillet"
for program in bin/Quillet bin/quillet-scan bin/quillet-cli; do
    [ -x "$program" ] || fail "$program is not executable"
done
[ -x "$libdir/libAbout.so" ] && fail "$libdir/libAbout.so has execute bits"

# Desktop entry, icon and metainfo: valid, and all named after the one application id.
desktop=share/applications/$app_id.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli rejects $metainfo"
grep -qx "Icon=$app_id" "$desktop" || fail "$desktop does not name the icon $app_id"
grep -q "<id>$app_id</id>" "$metainfo" || fail "$metainfo has another id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $app_id.desktop"

# Folders: the desktop entry never takes them by type (it would open every folder where no
# default is set); its action and KDE's service menu offer "Find Empty Folders with Quillet",
# handing over every folder chosen.
action_name='Name=Find Empty Folders with Quillet'
! grep -q '^MimeType=' "$desktop" || fail "$desktop takes a type, and with it folders"
[ "$(grep -c '^Exec=Quillet %F$' "$desktop")" -eq 2 ] || fail "$desktop does not start with %F"
grep -qx 'Actions=FindEmptyFolders;' "$desktop" && grep -qx "$action_name" "$desktop" ||
    fail "$desktop lacks the folder action"
servicemenu=share/kio/servicemenus/$app_id.findempty.desktop
# The validator knows no service menus: their MimeType and Actions are all it may object to.
objections=$(desktop-file-validate "$servicemenu" 2>&1 |
    grep -vE 'key "(MimeType|Actions)" is present in group "Desktop Entry", but the type is "Service"' ||
    true)
[ -z "$objections" ] || fail "desktop-file-validate rejects $servicemenu: $objections"
for line in Type=Service X-KDE-ServiceTypes=KonqPopupMenu/Plugin 'MimeType=inode/directory;' \
    'Actions=FindEmptyFolders;' "$action_name" 'Exec=Quillet %F'; do
    grep -qxF "$line" "$servicemenu" || fail "$servicemenu lacks $line"
done
# Never the opener of folders: beside a file manager that the desktop's mimeapps.list makes the
# default, that one stays the default, even with Quillet's folder looked at first.
# The package ships no mimeapps.list or defaults.list (the file list above) to claim it. xdg-mime
# takes only a default whose program it finds: the stand-in file manager runs "true".
desk=$(mktemp -d /tmp/quillet-mime.XXXXXX)
trap 'rm -rf "$root" "$desk"' EXIT
mkdir -p "$desk/home" "$desk/xdg" "$desk/share/applications" "$desk/quillet"
cp -r share/applications "$desk/quillet/applications"
printf '[Desktop Entry]\nType=Application\nName=Filer\nExec=true %%U\nMimeType=inode/directory;\n' \
    >"$desk/share/applications/filer.desktop"
printf '[Default Applications]\ninode/directory=filer.desktop;\n' >"$desk/xdg/mimeapps.list"
update-desktop-database "$desk/quillet/applications" &&
    update-desktop-database "$desk/share/applications" ||
    fail "update-desktop-database failed"
! grep -q "$app_id.desktop" "$desk/quillet/applications/mimeinfo.cache" 2>/dev/null ||
    fail "$app_id.desktop is offered as an opener of some type"
opener=$(env -i PATH="$PATH" HOME="$desk/home" XDG_CONFIG_HOME="$desk/home/.config" \
    XDG_DATA_HOME="$desk/home/.local/share" XDG_CONFIG_DIRS="$desk/xdg" \
    XDG_DATA_DIRS="$desk/quillet:$desk/share" xdg-mime query default inode/directory) ||
    fail "xdg-mime query failed"
[ "$opener" = filer.desktop ] || fail "the default opener of folders is '$opener', not filer.desktop"

# The installed programs answer without a display and without looking for a running copy.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
version=$("${no_display[@]}" bin/quillet-scan --version) || fail "quillet-scan --version failed"
version=${version#quillet-scan }
[ "$("${no_display[@]}" bin/Quillet --version)" = "Quillet $version" ] ||
    fail "Quillet --version does not print Quillet $version"
grep -q '^Usage: Quillet' <<<"$("${no_display[@]}" bin/Quillet --help)" || fail "Quillet --help"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo lacks release $version"

# Man pages render cleanly and mention every option of their program.
for page in share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
    grep -q "^\.TH .*\"Quillet $version\"" <<<"$(gzip -dc "$page")" || fail "$page is not of $version"
done
options=$(bin/quillet-scan --help | sed -nE 's/^  ((-[^ ]*, )*)(--[a-z][a-z-]*).*/\3/p' | sort)
[ -n "$options" ] || fail "no options found in quillet-scan --help"
scan_page=$(MANWIDTH=200 man -l share/man/man1/quillet-scan.1.gz 2>/dev/null)
for option in $options; do
    grep -qe "$option" <<<"$scan_page" || fail "the quillet-scan man page lacks $option"
    # "--raw[...]", or "{-h,--help}'[...]" for an option with two spellings.
    grep -qE -- "$option(\[|\})" share/zsh/vendor-completions/_quillet-scan ||
        fail "the zsh completion lacks $option"
    grep -qe "-l ${option#--}\( \|$\)" share/fish/vendor_completions.d/quillet-scan.fish ||
        fail "the fish completion lacks $option"
done
# quillet-cli: each command and each of its options in its man page and its completions.
[ "$("${no_display[@]}" bin/quillet-cli --version)" = "quillet-cli $version" ] ||
    fail "quillet-cli --version does not print quillet-cli $version"
cli_page=$(MANWIDTH=200 man -l share/man/man1/quillet-cli.1.gz 2>/dev/null)
for command in scan delete points show restore forget exclusions junk; do
    grep -qe "quillet-cli $command" <<<"$cli_page" || fail "the quillet-cli man page lacks $command"
    grep -qw "$command" share/bash-completion/completions/quillet-cli ||
        fail "the bash completion of quillet-cli lacks $command"
    command_options=$(bin/quillet-cli "$command" --help |
        sed -nE 's/^  ((-[^ ]*, )*)(--[a-z][a-z-]*).*/\3/p' | grep -vx -e --help -e --help-all || true)
    for option in $command_options; do
        grep -qe "$option" <<<"$cli_page" || fail "the quillet-cli man page lacks $command $option"
        for completion in share/bash-completion/completions/quillet-cli \
            share/zsh/vendor-completions/_quillet-cli share/fish/vendor_completions.d/quillet-cli.fish; do
            grep -qe "${option#--}" "$completion" || fail "$completion lacks $command $option"
        done
    done
done
quillet_page=$(MANWIDTH=80 man -l share/man/man1/Quillet.1.gz 2>/dev/null)
grep -q -- '--version' <<<"$quillet_page" || fail "the Quillet man page lacks --version"
grep -qw 'quillet' <<<"$quillet_page" || fail "the Quillet man page does not name quillet"
grep -q 'quillet-cli(1)' <<<"$quillet_page" || fail "the Quillet man page does not point to quillet-cli(1)"
for binary in Quillet quillet quillet-scan quillet-cli; do
    grep -q "<binary>$binary</binary>" "share/metainfo/$app_id.metainfo.xml" ||
        fail "the metainfo does not list $binary"
done

# The bash completion loads and completes: every option for "--", one for a partial option.
complete_bash() {
    bash --norc --noprofile -c '
        source "$1" || exit 1
        registered=$(complete -p quillet-scan) || exit 1
        function=${registered#*-F }
        function=${function%% *}
        shift
        COMP_WORDS=(quillet-scan "$@")
        COMP_CWORD=$#
        "$function" quillet-scan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' bash "$root/usr/share/bash-completion/completions/quillet-scan" "$@"
}
[ "$(complete_bash --js)" = "--json" ] || fail "bash does not complete --js to --json"
[ "$(complete_bash -- | sort)" = "$options" ] ||
    fail "bash completes other options than --help lists: $(complete_bash -- | tr '\n' ' ')"
[ "$(cd "$root" && complete_bash --raw us)" = "usr" ] || fail "bash does not complete folders"

exit $status
