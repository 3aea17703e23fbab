#!/usr/bin/env bash
# scripts/check-test-commands.sh on copies of the tests' list of programs: it passes the list as
# it is, whatever words the tests' texts hold, and fails for a program that no install step
# brings, named in the C++ list or on a test script's "# Runs:" line.
# Usage: tests/check_test_commands_tests.sh
# Runs: cat cp dirname dpkg dpkg-query find grep head mkdir readlink rm sed sort tr xargs
. "$(dirname "$0")/script_test_support.sh"

# A copy of the checker, the install groups and the C++ list, with `$2` done to it; the checker
# is run with the groups the default suite installs. Expects exit status $1.
check_copy() {
    local expected=$1 change=$2 copy="$work/copy" got=0
    rm -rf "$copy"
    mkdir -p "$copy/scripts" "$copy/tests"
    cp "$root/scripts/check-test-commands.sh" "$root/scripts/install-deps.sh" "$copy/scripts/"
    cp "$root/tests/TestSupport.h" "$copy/tests/"
    (cd "$copy" && eval "$change")
    "$copy/scripts/check-test-commands.sh" core window test >"$work/out" 2>&1 || got=$?
    if [[ $got -ne $expected ]]; then
        cat "$work/out" >&2
        fail "after \"$change\": status $got, not $expected"
    fi
}

check_copy 0 ':'
# Words of the tests' texts are no programs: "open" and "start" are programs on some machines.
check_copy 0 "printf '%s\n' 'std::string m = \"cannot open '\\''\" + file;' 'run(\"start -x\");' >tests/words.cpp"
check_copy 0 "printf '#!/bin/sh\n# Runs: sed\nopen x; start y\n' >tests/words.sh"
# A program that no install step brings: in the list, or on a script's line.
check_copy 1 "sed -i 's/\"promtool\",/\"promtool\", \"varnhold-no-such-tool\",/' tests/TestSupport.h"
check_copy 1 "printf '#!/bin/sh\n# Runs: sed varnhold-no-such-tool\n' >tests/tool.sh"
# A program from a group the default suite does not install (or not installed at all).
check_copy 1 "printf '#!/bin/sh\n# Runs: wineserver\n' >tests/wine.sh"
# No list at all is no pass.
check_copy 1 "sed -i '/outside programs/d' tests/TestSupport.h"
exit "$status"
