#!/usr/bin/env bash
# Installs, with apt-get, those of the packages Varnhold needs that are missing.
# Usage: scripts/install-deps.sh [--list] [core|window|test|look|bench|clang|windows]...
#   (default: core window, what building and running the programs needs); --list prints the
#   groups' packages, one a line, and installs nothing.
set -euo pipefail

declare -A groups=(
    # The programs' build. zlib: the history's snapshots are compressed. ncurses: the companion's
    # terminal browser of a change. CLI11: the companion's options (header-only, so the Windows
    # build uses the same headers).
    [core]="cmake ninja-build g++ nlohmann-json3-dev libcli11-dev zlib1g-dev libncurses-dev"
    # Qt Charts draws the history's chart; its CMake package needs Qt OpenGL's, which Debian's
    # qt6-charts-dev does not bring.
    [window]="qt6-base-dev qt6-svg-dev libqt6svg6 qt6-charts-dev libqt6opengl6-dev"
    # What the tests need besides the build: GoogleTest. desktop-file-utils: the package test
    # validates the desktop entry and, with shared-mime-info, builds the desktop's databases
    # from the package's entry and MIME type. dpkg-dev and file: cpack finds the package's
    # dependencies with dpkg-shlibdeps. prometheus (its promtool) and prometheus-node-exporter: the
    # monitoring tests check the metrics file and the alert rules, and have the textfile
    # collector serve the file. libnss-wrapper: the package test gives a service without HOME a
    # user database of its own. util-linux: setpriv drops root's powers. The window's tests
    # draw with the DejaVu fonts. tmux: the terminal browser's tests drive it in a pane and read
    # the screen back. ncdu and gdu (and du, of coreutils): the history's import reads their real
    # scans of a tree the tests make.
    [test]="libgtest-dev desktop-file-utils shared-mime-info dpkg-dev file prometheus prometheus-node-exporter libnss-wrapper util-linux fonts-dejavu-core tmux ncdu gdu coreutils"
    [look]="xvfb xauth xdotool imagemagick"
    [bench]="libbenchmark-dev hyperfine ncdu"
    # libFuzzer for the fuzz targets of the readers (the fuzz preset).
    [clang]="clang libfuzzer-14-dev"
    # The Windows programs: cross-compilers, GoogleTest's sources, Wine to run the tests, and a
    # virtual X server for the window's tests (xdpyinfo and xdotool see it come up); Wine's own
    # fonts give the window under Wine the fonts it names; nsis makes the installer.
    [windows]="mingw-w64 nsis g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 libwine xvfb xauth x11-utils xdotool fonts-wine"
)

list_only=""
if [[ "${1:-}" == --list ]]; then
    list_only=yes
    shift
fi

wanted=()
for group in "${@:-core window}"; do
    for g in $group; do
        [[ -n "${groups[$g]:-}" ]] || { echo "unknown package group: $g" >&2; exit 2; }
        wanted+=(${groups[$g]})
    done
done

if [[ -n "$list_only" ]]; then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
updated=""
update_once() {
    [[ -n "$updated" ]] || $sudo apt-get update -qq >&2
    updated=yes
}

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
update_once
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
