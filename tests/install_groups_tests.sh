#!/usr/bin/env bash
# What scripts/run.sh and scripts/test.sh install: running gets the packages the programs need
# and none that only the tests use, and its build configures without GoogleTest; every test run
# gets the tests' group.
# Usage: tests/install_groups_tests.sh (from anywhere; it works in a temporary folder)
# Runs: cat cmake dirname sed
. "$(dirname "$0")/script_test_support.sh"

# The groups of each install-deps.sh line of a script.
install_lines() {
    sed -n 's/^[^#]*scripts\/install-deps\.sh \([a-z ]*\).*$/\1/p' "$root/scripts/$1" | sed 's/ *$//'
}

mapfile -t tests_only < <("$root/scripts/install-deps.sh" --list test)
[[ ${#tests_only[@]} -gt 0 ]] || fail "install-deps.sh has no test group"

mapfile -t run_groups < <(install_lines run.sh)
[[ ${#run_groups[@]} -eq 1 ]] || fail "run.sh should install once, not ${#run_groups[@]} times"
for package in $("$root/scripts/install-deps.sh" --list "${run_groups[@]}"); do
    for only in "${tests_only[@]}"; do
        [[ "$package" != "$only" ]] || fail "run.sh installs $package, which only the tests use"
    done
done

mapfile -t test_groups < <(install_lines test.sh)
[[ ${#test_groups[@]} -gt 0 ]] || fail "test.sh installs nothing"
for groups in "${test_groups[@]}"; do
    [[ " $groups " == *" test "* ]] || fail "test.sh installs \"$groups\" without the test group"
done

# run.sh's configure, into a folder of this test's own, as if GoogleTest were not installed.
configure=$(sed -n 's/^\(cmake --preset default[^>]*\).*$/\1/p' "$root/scripts/run.sh")
[[ -n "$configure" ]] || fail "run.sh has no configure line"
if [[ -n "$configure" ]]; then
    (cd "$root" && $configure -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DVARNHOLD_WINDOW=OFF -DVARNHOLD_BENCH=OFF >"$work/configure.log" 2>&1) ||
        { cat "$work/configure.log" >&2; fail "run.sh's configure needs GoogleTest"; }
fi
exit "$status"
