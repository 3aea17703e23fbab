#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: without an argument every suite in turn
# (this is what CI runs), with one argument that suite alone.
# Usage: scripts/test.sh [default|asan|tsan|clang|release|windows]
#   default: the presets' build with warnings as errors; asan: AddressSanitizer and UBSan;
#   tsan: ThreadSanitizer (the core and the companion); clang: Clang (the same two), then the
#   fuzz targets of the readers (the fuzz preset), each run for a few seconds;
#   release: a plain Release build as users and packagers make it, without our presets.
#   windows: cross-builds the Windows programs with mingw-w64, runs their tests under Wine
#   (headless, in a virtual X server) and makes the zip build/windows/package/Varnhold-*-win64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -eq 0 ]]; then
    # Every program the tests call must come from install-deps.sh, or a fresh machine fails.
    scripts/install-deps.sh core window test clang windows
    scripts/check-test-commands.sh
    for suite in default asan tsan clang release windows; do
        echo "=== scripts/test.sh $suite"
        bash scripts/test.sh "$suite"
    done
    exit 0
fi
preset="$1"
case "$preset" in
clang) scripts/install-deps.sh core window test clang ;;
windows) scripts/install-deps.sh core test windows ;;
*) scripts/install-deps.sh core window test ;;
esac
if [[ "$preset" == release ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNHOLD_BENCH=OFF
    cmake --build build/release
    ctest --test-dir build/release --output-on-failure -j 2
    exit 0
fi
if [[ "$preset" == windows ]]; then
    status=0
    xvfb-run -a -s "-screen 0 1280x1024x24" cmake --workflow --preset windows || status=$?
    # The tests' Wine server outlives them by a minute; nothing is left running after this.
    WINEPREFIX="$PWD/build/windows/wine" wineserver -k 2>/dev/null || true
    exit "$status"
fi
cmake --workflow --preset "$preset"
if [[ "$preset" == clang ]]; then
    cmake --workflow --preset fuzz
fi
