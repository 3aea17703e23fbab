# Sourced by the script tests: the project's folder in $root, a temporary folder in $work that
# goes when the test ends, $status for the test to exit with, and fail MESSAGE, which says what
# went wrong and marks the test failed without stopping it.
# Runs: basename dirname mktemp rm
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "$(basename "$0"): $*" >&2
    status=1
}
