#!/usr/bin/env bash
# Installs what is missing, builds the two programs (no tests, no benchmarks), and starts
# Varnhold: the window when a display and Qt are at hand, else a check of drive c (whose first
# run, with no baseline yet, saves one).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh core window
# Running builds no test, so GoogleTest and the tests' tools are not needed; the presets turn
# the tests on again for scripts/test.sh.
cmake --preset default -DVARNHOLD_TESTS=OFF >/dev/null
# The window is a target only when Qt was found.
if cmake --build --preset default --target help | grep -q '^varnhold:' &&
    [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    cmake --build --preset default --target varnhold
    exec build/default/bin/varnhold "$@"
fi
cmake --build --preset default --target varnhold-cli
cli=build/default/bin/varnhold-cli
if [[ ! -e "$(dirname "$cli")/default/c.vnh" ]]; then
    echo "drive c has no baseline yet: saving one; run this again later to see what changed"
    exec "$cli" save-default c
fi
exec "$cli" check c
