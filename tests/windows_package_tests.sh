#!/usr/bin/env bash
# The Windows package as a user gets it, made from this build with cpack: the zip holds its
# programs, the file "portable", and a ReadMe.txt written for Windows (CR LF line ends only,
# Windows folders, no Linux folders or schedulers).
# Usage: windows_package_tests.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/varnhold-packages-XXXXXX")
trap 'rm -rf "$work"' EXIT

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
zip=$(find "$work/packages" -maxdepth 1 -name 'Varnhold-*-win64.zip')
[[ -f "$zip" ]] || fail "no Varnhold-<version>-win64.zip in $(ls "$work/packages")"

# ---- The zip ----
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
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
    linux=$(grep -nE '/home|~/|\.local/share|\.config/|XDG_|/usr/|/etc/|/mnt/|cron|systemd|Linux' "$readme")
    [[ -z "$linux" ]] || fail "ReadMe.txt speaks of Linux: $linux"
    for windows in '%LOCALAPPDATA%\Varnhold\default\' 'schtasks /create' '--allow-unreadable' \
        'default\c.vnh'; do
        grep -qF -- "$windows" "$readme" || fail "ReadMe.txt does not say $windows"
    done
fi

[[ $failures -eq 0 ]] && echo "windows packages: all checks passed"
exit $((failures > 0))
