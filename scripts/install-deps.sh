#!/usr/bin/env bash
# Installs, with apt-get, those of the packages Varnhold needs that are missing.
# Usage: scripts/install-deps.sh [core|window|look|bench|clang|windows]...   (default: core window)
set -euo pipefail

declare -A groups=(
    [core]="cmake ninja-build g++ libgtest-dev nlohmann-json3-dev boost"
    [window]="qt6-base-dev qt6-svg-dev libqt6svg6 fonts-dejavu-core"
    [look]="xvfb xauth xdotool imagemagick"
    [bench]="libbenchmark-dev hyperfine ncdu libboost1.81-dev"
    [clang]="clang"
    # The Windows programs: cross-compilers, GoogleTest's sources, Wine to run the tests, and a
    # virtual X server for the window's tests.
    [windows]="mingw-w64 g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb xauth"
)

wanted=()
for group in "${@:-core window}"; do
    for g in $group; do
        [[ -n "${groups[$g]:-}" ]] || { echo "unknown package group: $g" >&2; exit 2; }
        wanted+=(${groups[$g]})
    done
done

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
updated=""
update_once() {
    [[ -n "$updated" ]] || $sudo apt-get update -qq >&2
    updated=yes
}

# The open-addressing hash table needs Boost 1.81 or later, whose package name has its version.
boost_package() {
    [[ -f /usr/include/boost/unordered/unordered_flat_map.hpp ]] && return 0
    update_once
    apt-cache pkgnames libboost1. | grep -E '^libboost1\.(8[1-9]|9[0-9])-dev$' | sort -V | tail -n 1
}

missing=()
for package in "${wanted[@]}"; do
    if [[ "$package" == boost ]]; then
        package=$(boost_package)
        [[ -n "$package" ]] || continue
    fi
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
update_once
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
