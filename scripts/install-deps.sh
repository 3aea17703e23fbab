#!/usr/bin/env bash
# Installs, with apt-get, those of the packages Varnhold needs that are missing.
# Usage: scripts/install-deps.sh [core|window|look|bench]...   (default: core window)
set -euo pipefail

declare -A groups=(
    [core]="cmake ninja-build g++ libgtest-dev"
    [window]="qt6-base-dev qt6-svg-dev libqt6svg6 fonts-dejavu-core"
    [look]="xvfb xauth xdotool imagemagick"
    [bench]="libbenchmark-dev hyperfine ncdu libboost1.81-dev"
)

wanted=()
for group in "${@:-core window}"; do
    for g in $group; do
        [[ -n "${groups[$g]:-}" ]] || { echo "unknown package group: $g" >&2; exit 2; }
        wanted+=(${groups[$g]})
    done
done

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
