#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Usage: scripts/test.sh [default|asan|tsan|clang|release]
#   release: a plain Release build as users and packagers make it, without our presets.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
case "$preset" in
clang) scripts/install-deps.sh core window clang ;;
*) scripts/install-deps.sh core window ;;
esac
if [[ "$preset" == release ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNHOLD_BENCH=OFF
    cmake --build build/release
    ctest --test-dir build/release --output-on-failure -j 2
    exit 0
fi
cmake --workflow --preset "$preset"
