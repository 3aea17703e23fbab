#!/usr/bin/env bash
# The Windows packages as a user gets them, made from this build with cpack:
#  - the zip: its programs, the file "portable", and a ReadMe.txt written for Windows (CR LF line
#    ends only, Windows folders, no Linux folders or schedulers);
#  - the installer, run silently under Wine in a prefix of this test's own: the installed
#    companion runs and keeps its baselines per user, the Start menu holds the window and the
#    uninstaller, .vnh files open in the window; the silent uninstaller takes all of it away.
# Usage: windows_package_tests.sh BUILD_DIR
# Runs: cat cmake cmp cpack find grep ln ls mkdir mktemp od rm sort tail tr wine wineboot wineserver
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/varnhold-packages-XXXXXX")
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No installer dialogs for the .NET and HTML engines, no menu entries on the host desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
finish() {
    [[ -d "$WINEPREFIX" ]] && wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAILED: cpack could not make the packages" >&2
    exit 1
}
archive=$(find "$work/packages" -maxdepth 1 -name 'Varnhold-*-win64.zip')
setup=$(find "$work/packages" -maxdepth 1 -name 'Varnhold-*-win64-setup.exe')
[[ -f "$archive" ]] || fail "no Varnhold-<version>-win64.zip in $(ls "$work/packages")"
[[ -f "$setup" ]] || fail "no Varnhold-<version>-win64-setup.exe in $(ls "$work/packages")"

# ---- The zip ----
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$archive") || fail "the zip does not unpack"
copy=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d)
for file in varnhold.exe varnhold-cli.exe ReadMe.txt portable; do
    [[ -f "$copy/$file" ]] || fail "the zip holds no $file"
done
readme="$copy/ReadMe.txt"
if [[ -f "$readme" ]]; then
    bare=$(grep -c $'[^\r]$\|^$' "$readme")
    [[ "$bare" -eq 0 ]] || fail "ReadMe.txt has $bare lines that do not end in CR LF"
    [[ $(tail -c 2 "$readme" | od -An -c | tr -d ' ') == '\r\n' ]] ||
        fail "ReadMe.txt does not end in CR LF"
    linux=$(grep -nF -e /home -e '~/' -e .local/share -e .config/ -e XDG_ -e /usr/ -e /etc/ \
        -e /mnt/ -e cron -e systemd -e Linux "$readme")
    [[ -z "$linux" ]] || fail "ReadMe.txt speaks of Linux: $linux"
    for windows in '%LOCALAPPDATA%\Varnhold\default\' 'schtasks /create' '--allow-unreadable' \
        'default\c.vnh'; do
        grep -qF -- "$windows" "$readme" || fail "ReadMe.txt does not say $windows"
    done
fi

# ---- The installer ----
[[ -f "$setup" ]] || exit 1
# Nothing to accept: no page of terms (CMake's stands in for a missing one).
script=$(find "$work/packages" -name project.nsi -print -quit)
[[ -f "$script" ]] || fail "cpack left no installer script"
grep -q MUI_PAGE_LICENSE "$script" && fail "the installer shows a page of terms to accept"
wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log" >&2
    echo "FAILED: cannot make a Wine prefix" >&2
    exit 1
}
# Drive T: for the installed companion: a small tree of this test's own.
mkdir -p "$work/drive-t/docs"
printf 12345 >"$work/drive-t/docs/a"
wineserver -k 2>/dev/null
wineserver -w
ln -s "$work/drive-t" "$WINEPREFIX/dosdevices/t:"

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Apps/Varnhold"
wine "$setup" /S '/D=C:\Apps\Varnhold' </dev/null >"$work/setup.log" 2>&1 ||
    fail "the installer ended with status $? ($(cat "$work/setup.log"))"
for file in varnhold.exe varnhold-cli.exe ReadMe.txt Uninstall.exe; do
    [[ -f "$installed/$file" ]] || fail "the installer put no $file in C:\\Apps\\Varnhold"
done
[[ ! -e "$installed/portable" ]] || fail "the installed copy holds the file portable"
cmp -s "$readme" "$installed/ReadMe.txt" || fail "the installed ReadMe.txt is not the zip's"

version=$(wine 'C:\Apps\Varnhold\varnhold-cli.exe' --version </dev/null 2>&1 | tr -d '\r')
[[ "$version" == "varnhold-cli "[0-9]* ]] || fail "the installed companion says: $version"
# An installed copy keeps the baselines of each user in that user's folder.
saved=$(wine 'C:\Apps\Varnhold\varnhold-cli.exe' save-default t </dev/null 2>&1) ||
    fail "the installed companion could not save a baseline: $saved"
baseline=$(find "$drive_c/users" -path '*/AppData/Local/Varnhold/default/t.vnh')
[[ -n "$baseline" ]] || fail "no baseline in %LOCALAPPDATA%\\Varnhold\\default: $saved"
[[ ! -e "$installed/default" ]] || fail "the installed copy keeps a baseline beside its programs"

links=$(find "$drive_c" -path '*/Start Menu/Programs/Varnhold/*.lnk' -printf '%f\n' | sort | tr '\n' ' ')
[[ "$links" == "Uninstall.lnk Varnhold.lnk " ]] || fail "the Start menu holds: $links"

# The default value of a registry key; nothing when the key is not there.
registry() {
    local value
    value=$(wine reg query "$1" /ve </dev/null 2>/dev/null) && printf '%s' "$value" | tr -d '\r'
}
[[ $(registry 'HKCR\.vnh') == *Varnhold.Database* ]] || fail ".vnh is not a Varnhold database"
# Apps & features knows where the programs lie, their size, and how a script removes them.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnhold'
uninstall_value() {
    wine reg query "$uninstall_key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' | grep -F "$1"
}
[[ $(uninstall_value InstallLocation) == *'C:\Apps\Varnhold'* ]] ||
    fail "the uninstall key names no InstallLocation: $(uninstall_value InstallLocation)"
[[ $(uninstall_value QuietUninstallString) == *'"C:\Apps\Varnhold\Uninstall.exe" /S'* ]] ||
    fail "the uninstall key names no quiet uninstall: $(uninstall_value QuietUninstallString)"
[[ $(uninstall_value EstimatedSize) =~ REG_DWORD[[:space:]]+0x0*[1-9a-fA-F] ]] ||
    fail "the uninstall key gives no size: $(uninstall_value EstimatedSize)"
open=$(registry 'HKCR\Varnhold.Database\shell\open\command')
[[ "$open" == *'"C:\Apps\Varnhold\varnhold.exe" "%1"'* ]] || fail ".vnh files open with: $open"

# The uninstaller hands its work to a copy of itself and returns at once; that copy has ended
# when the Wine server, which ends after the last program of the prefix, has ended.
wine 'C:\Apps\Varnhold\Uninstall.exe' /S </dev/null >"$work/uninstall.log" 2>&1 ||
    fail "the uninstaller ended with status $? ($(cat "$work/uninstall.log"))"
wineserver -w
[[ ! -e "$installed" ]] || fail "left after uninstalling: $(find "$installed")"
left=$(find "$drive_c" -path '*/Start Menu/Programs/Varnhold*')
[[ -z "$left" ]] || fail "left in the Start menu after uninstalling: $left"
[[ -z $(registry 'HKCR\.vnh') ]] || fail ".vnh is still associated after uninstalling"
[[ -z $(registry 'HKCR\Varnhold.Database') ]] || fail "Varnhold.Database is left after uninstalling"
# The user's baselines are the user's: uninstalling the programs keeps them.
[[ -f "$baseline" ]] || fail "uninstalling removed the user's baseline"

[[ $failures -eq 0 ]] && echo "windows packages: all checks passed"
exit $((failures > 0))
