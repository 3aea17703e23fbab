#!/usr/bin/env bash
# Checks that every outside program the tests call comes from a package that
# scripts/install-deps.sh installs, so a suite that passes here also passes on a fresh machine.
#
# A program counts as called when its name opens a string literal of a C++ test followed by an
# option or a quoted argument ("dpkg-deb -x '...", "cat '...")
# or a command of a test's shell script. Programs of Debian's required packages are on every
# machine and need no install; any other program found on this machine must belong to a package
# of the groups given (by default every group the full test run installs).
# Usage: scripts/check-test-commands.sh [GROUP...]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t installed < <(scripts/install-deps.sh --list "${@:-core window test clang windows}")

# Words that open a string literal in the C++ tests, and the commands of the tests' scripts.
called_words() {
    grep -rhoE "\"[A-Za-z][A-Za-z0-9_.+-]* (-|')" --include='*.cpp' --include='*.h' tests |
        sed -E "s/^\"//; s/ (-|')\$//"
    find tests -name '*.sh' -print0 | xargs -0 -r cat | sed -E 's/(^|[[:space:]])#.*$//' |
        grep -oE '(^|[|;&(]|\$\(|\<(then|do|else)[[:space:]])[[:space:]]*[A-Za-z][A-Za-z0-9_.+-]*' |
        sed -E 's/^(\$\(|[|;&(]|then|do|else)//; s/^[[:space:]]+//'
}

always_present() {
    local fields
    fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) || return 1
    [[ "$fields" == yes* || "$fields" == *" required" ]]
}

status=0
while read -r word; do
    path=$(command -v -- "$word" 2>/dev/null) || continue
    [[ "$path" == /* ]] || continue # a shell builtin or keyword
    # Packages name their files as they were before /bin became a link to /usr/bin.
    # A program reached through a link (an alternative) belongs to the package of its target.
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null ||
        dpkg -S "$(readlink -f "$path")" 2>/dev/null) || {
        echo "check-test-commands: the tests call $word ($path), which no Debian package brings" >&2
        status=1
        continue
    }
    package=${owner%%:*}
    package=${package%%,*}
    always_present "$package" && continue
    if [[ " ${installed[*]} " != *" $package "* ]]; then
        echo "check-test-commands: the tests call $word, from the package $package," \
            "which scripts/install-deps.sh does not install" >&2
        status=1
    fi
done < <(called_words | sort -u)
exit "$status"
