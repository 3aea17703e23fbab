#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Usage: scripts/test.sh [default|asan|windows]
#   windows: cross-builds the Windows programs with mingw-w64, runs their tests under Wine
#   (headless, in a virtual X server) and makes the zip build/windows/package/Varnhold-*-win64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
if [[ "$preset" != windows ]]; then
    scripts/install-deps.sh core window
    exec cmake --workflow --preset "$preset"
fi

scripts/install-deps.sh core windows
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" cmake --workflow --preset windows || status=$?
# The tests' Wine server outlives them by a minute; nothing is left running after this script.
WINEPREFIX="$PWD/build/windows/wine" wineserver -k 2>/dev/null || true
exit "$status"
