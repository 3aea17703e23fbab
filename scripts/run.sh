#!/usr/bin/env bash
# Installs what is missing, builds, and starts Varnhold.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh core window
cmake --preset default >/dev/null
cmake --build --preset default
if [[ -x build/default/bin/varnhold ]]; then
    exec build/default/bin/varnhold "$@"
fi
exec build/default/bin/varnhold-cli check c
