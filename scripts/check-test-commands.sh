#!/usr/bin/env bash
# Checks that every outside program the tests run comes from a package that
# scripts/install-deps.sh installs, so a suite that passes here also passes on a fresh machine.
#
# The programs are the ones the tests name: the list testsupport::kOutsidePrograms in
# tests/TestSupport.h, through which every C++ test names a program it runs, and the "# Runs:"
# line of each script that runs tests (tests/**/*.sh, cmake/wine-run.sh.in). Programs of
# Debian's required packages are on every machine and need no install; every other one must be
# on this machine and belong to a package of the groups given (by default every group the full
# test run installs). A listed program that is not on this machine fails too: no install step
# brings it.
# Usage: scripts/check-test-commands.sh [GROUP...]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t installed < <(scripts/install-deps.sh --list "${@:-core window test clang windows}")

# The programs the tests run, one a line.
listed_programs() {
    sed -n '/begin outside programs/,/end outside programs/p' tests/TestSupport.h |
        grep -oE '"[^"]+"' | tr -d '"'
    local folders=(tests)
    [[ -d cmake ]] && folders+=(cmake)
    find "${folders[@]}" -name '*.sh' -o -name '*.sh.in' | xargs -r grep -h '^# Runs:' |
        sed 's/^# Runs://' | tr ' ' '\n' | sed '/^$/d'
}

# The package of a file: its owner, not a diversion's note ("diversion by dash from: /bin/sh").
owner_of() {
    dpkg -S "$1" 2>/dev/null | grep -v '^diversion ' | head -1 | grep .
}

always_present() {
    local fields
    fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) || return 1
    [[ "$fields" == yes* || "$fields" == *" required" ]]
}

status=0
count=0
while read -r program; do
    count=$((count + 1))
    path=$(type -P -- "$program") || {
        echo "check-test-commands: the tests run $program, which is not on this machine:" \
            "no install step brings it" >&2
        status=1
        continue
    }
    # Packages name their files as they were before /bin became a link to /usr/bin.
    # A program reached through a link (an alternative) belongs to the package of its target.
    owner=$(owner_of "$path" || owner_of "${path#/usr}" || owner_of "$(readlink -f "$path")") || {
        echo "check-test-commands: the tests run $program ($path), which no Debian package brings" >&2
        status=1
        continue
    }
    package=${owner%%:*}
    package=${package%%,*}
    always_present "$package" && continue
    if [[ " ${installed[*]} " != *" $package "* ]]; then
        echo "check-test-commands: the tests run $program, from the package $package," \
            "which scripts/install-deps.sh does not install" >&2
        status=1
    fi
done < <(listed_programs | sort -u)
if [[ $count -eq 0 ]]; then
    echo "check-test-commands: found no list of the programs the tests run" >&2
    status=1
fi
exit "$status"
