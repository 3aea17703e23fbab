#!/usr/bin/env bash
# A virtual X server and a Wine prefix for the window tests, which need a display under Wine.
#
#   with-display.sh start WINE-RUNNER              before the tests (a CTest fixture)
#   with-display.sh WINE-RUNNER PROGRAM.exe ARGS   runs one test program on that display
#   with-display.sh stop WINE-RUNNER               after the tests
#
# Wine's desktop process belongs to the display it started on, and it closes a moment after its
# last program has ended; a program that starts while it closes cannot make a window. So the
# window tests have a prefix of their own, and between start and stop a program (Wine's notepad,
# never looked at) holds the desktop open. Runs of the suite at the same time share the display:
# the last one to stop takes it down.
# Runs: cat dirname flock rm seq setsid sleep tr wine Xvfb
set -uo pipefail

mode=run
if [[ $1 == start || $1 == stop ]]; then
    mode=$1
    shift
fi
runner=$1
shift
build=$(dirname "$runner")
export VARNHOLD_WINEPREFIX="$build/wine-window"
state="$build/wine-window.display"

alive() {
    [[ -s "$state" ]] && xdpyinfo -display ":$(tr -d '[:space:]' <"$state")" >/dev/null 2>&1
}

# The number of runs using the display, changed under the lock.
users() {
    local count
    count=$(cat "$state.users" 2>/dev/null || echo 0)
    echo $((count + $1)) >"$state.users"
    cat "$state.users"
}

stop() {
    WINEPREFIX="$VARNHOLD_WINEPREFIX" wineserver -k 2>/dev/null
    [[ -f "$state.pid" ]] && kill "$(cat "$state.pid")" 2>/dev/null
    rm -f "$state" "$state.pid" "$state.users"
    return 0
}

start() {
    stop
    command -v Xvfb >/dev/null || { echo "with-display: Xvfb is missing (apt-get install xvfb)" >&2; return 125; }
    setsid Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp 8>"$state" \
        </dev/null >/dev/null 2>&1 &
    echo $! >"$state.pid"
    for _ in $(seq 100); do
        [[ -s "$state" ]] && break
        sleep 0.1
    done
    [[ -s "$state" ]] || { echo "with-display: Xvfb did not start" >&2; return 125; }
    DISPLAY=":$(tr -d '[:space:]' <"$state")" setsid "$runner" notepad.exe </dev/null >/dev/null 2>&1 &
    # The holder is up once its window shows.
    for _ in $(seq 1200); do # a first start makes the prefix: a minute or more
        DISPLAY=":$(tr -d '[:space:]' <"$state")" xdotool search --name Notepad >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "with-display: Wine's desktop did not come up" >&2
    return 125
}

case $mode in
start)
    (
        flock 9
        if alive; then
            users 1 >/dev/null
        else
            start 9>&- && users 1 >/dev/null
        fi
    ) 9>"$state.lock"
    ;;
stop)
    (
        flock 9
        [[ $(users -1) -le 0 ]] && stop
        exit 0
    ) 9>"$state.lock"
    ;;
run)
    # Listing the tests makes no window.
    [[ " $* " == *" --gtest_list_tests "* ]] && exec "$runner" "$@"
    if ! alive; then
        (flock 9 && { alive || start 9>&-; }) 9>"$state.lock" || exit 125
    fi
    DISPLAY=":$(tr -d '[:space:]' <"$state")"
    export DISPLAY
    exec "$runner" "$@"
    ;;
esac
