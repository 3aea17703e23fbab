#!/usr/bin/env bash
# Looks at the real window as a person would: starts the program under a virtual X server from a
# temporary program folder whose drive c is a small tree, checks, saves a baseline, changes a
# file, checks again, and saves a screenshot of each step. Look at the pictures afterwards.
#
#   scripts/look-at-window.sh [program] [folder for the screenshots]
#   scripts/look-at-window.sh windows [program] [folder]   (the Win32 window under Wine)
#
# Defaults: build/default/bin/varnhold and build/screenshots. Needs xvfb-run, xdotool and
# ImageMagick's import.
set -euo pipefail

if [ "${1:-}" = windows ]; then
    shift
    exec "$(dirname "$0")/look-at-window-win32.sh" "$@"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/look-at-window-common.sh"
program=$(realpath "${1:-$root/build/default/bin/varnhold}")
shots=$(realpath -m "${2:-$root/build/screenshots}")

# Re-run inside a virtual X server of a fixed size, unless already there.
if [ -z "${LOOK_AT_WINDOW_INSIDE:-}" ]; then
    exec env LOOK_AT_WINDOW_INSIDE=1 xvfb-run -a -s "-screen 0 800x600x24" "$0" "$program" "$shots"
fi

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The program finds its drives/, default/ and ReadMe.txt beside itself.
mkdir -p "$work/bin/drives"
cp "$program" "$work/bin/varnhold"
cp "$root/ReadMe.txt" "$work/bin/"
make_tree "$work/tree"
ln -s "$work/tree" "$work/bin/drives/c"
# Drive r is the whole system, with a baseline, so a Check of it runs long enough to be seen.
ln -s / "$work/bin/drives/r"
cp "$(dirname "$program")/varnhold-cli" "$work/bin/"
past_history "$work/bin/varnhold-cli" c
"$work/bin/varnhold-cli" scan r -o "$work/bin/default/r.vnh" 2>/dev/null || [ $? -eq 3 ]
mkdir -p "$shots"
rm -f "$shots"/*.png

shot() {
    sleep "${2:-0.5}" # let the window repaint
    import -window root "$shots/$1.png"
    echo "saved $shots/$1.png"
}
# Without a window manager nothing hands out the focus: give it to the window by hand.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }
# The id of the visible window titled like $1, waiting up to ten seconds for it.
find_window() {
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 && return 0
        sleep 0.25
    done
    echo "no window titled $1 appeared; the program said:" >&2
    cat "$work/program.log" >&2
    return 1
}
# The middle of the flag picture (the only pixels of its red) in the top strip: the "Save
# database as default" button, wherever the style and fonts put it.
flag_button() {
    eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "400x30+$X+$Y" +repage "$work/strip.png"
    red_centre "$work/strip.png" "$X" "$Y"
}

"$work/bin/varnhold" 2>"$work/program.log" &
pid=$!
window=$(find_window '^Varnhold 1\.0$')
focus "$window"
shot 1-started

xdotool key F9
shot 2-first-check-without-baseline

# The fourth tool button, "Save database as default", then OK in the confirmation box.
read -r flag_x flag_y <<<"$(flag_button)"
xdotool mousemove "$flag_x" "$flag_y"
sleep 1.5 # long enough for the tool tip
shot 3-tooltip-over-save-as-default
xdotool click 1
confirm=$(find_window '^Confirm$')
shot 4-confirm-box
focus "$confirm"
xdotool key Return
sleep 0.5
if [ ! -f "$work/bin/default/c.vnh" ]; then
    echo "the baseline was not written: the click missed the button?" >&2
    exit 1
fi

change_tree "$work/tree"
focus "$window"
xdotool key F9
shot 5-second-check-shows-changes

xdotool windowmove "$window" 40 40
xdotool windowsize "$window" 700 350
shot 6-wider-window

# The list's headers sort: by folder (A to Z), then by change (largest growth first).
header_click() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove "$((X + $1))" "$((Y + 40))" click 1
    xdotool mousemove "$((X + 200))" "$((Y + 200))" # away from the header: no tool tip
}
header_click 60
shot 7-sorted-by-folder
header_click 650
shot 8-sorted-by-change-largest-first
# The largest change's long path (the first row), cut by its column, whole in the tool tip.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowsize "$window" 481 278
focus "$window"
xdotool mousemove "$((X + 60))" "$((Y + 68))" sleep 0.2 mousemove "$((X + 62))" "$((Y + 69))"
shot 8b-tool-tip-of-a-cut-path 1.5
xdotool windowsize "$window" 700 350
# The context menu of the first changed folder.
xdotool mousemove "$((X + 60))" "$((Y + 80))" click 3
shot 9-row-context-menu
# From it, the subtree totals one level below the drive: the item above the two counts and the
# map at the menu's end, then its first.
xdotool key Up Up Up Up Right
shot 9b-subtree-totals-menu
xdotool key Return
xdotool mousemove "$((X + 200))" "$((Y + 200))"
shot 9c-subtree-totals-one-level
xdotool mousemove "$((X + 60))" "$((Y + 80))" click 3
sleep 0.3
xdotool key Up Up Up Up Up Return # Show folders' own changes
xdotool key Escape
# The menu of docs (the second row, below the largest change), which every snapshot lists; from
# the menu's end: the map, the two counts, the two view choices, Compare with an earlier
# snapshot, Files that changed, History of this folder.
xdotool mousemove "$((X + 60))" "$((Y + 80))" click 3
sleep 0.5
xdotool key Up Up Up Up Up Up Up Up Return
chart=$(find_window '^History of ')
shot 9a-folder-history-chart 1
focus "$chart"
xdotool key Escape
focus "$window"
xdotool mousemove "$((X + 60))" "$((Y + 80))" click 3
sleep 0.5
xdotool key Up Up Up Up Up Up Up Return # Files that changed
files=$(find_window '^Files that changed in ')
shot 9aa-files-that-changed 1
focus "$files"
xdotool key Escape
focus "$window"
xdotool key ctrl+h
snapshots=$(find_window '^Compare with an earlier snapshot$')
shot 9b-snapshots-to-compare-with
focus "$snapshots"
xdotool key Up Return # the snapshot before the newest
focus "$window"
shot 9c-changes-since-a-snapshot

# A baseline that cannot be written: the error box, and the old baseline left alone.
mv "$work/bin/default/c.vnh" "$work/c.vnh.kept"
mkdir "$work/bin/default/c.vnh"
read -r flag_x flag_y <<<"$(flag_button)"
xdotool mousemove "$flag_x" "$flag_y" click 1
focus "$(find_window '^Confirm$')"
xdotool key Return
error=$(find_window '^Varnhold$')
shot 10-error-box-for-a-failed-save
focus "$error"
xdotool key Return

# A Check of the whole system: its progress beside the status text, then Esc stops it and the
# list stays as it was.
focus "$window"
xdotool key Tab Down # the drive box, then the next drive: r
shot 11-drive-r-chosen
xdotool key F9
shot 12-progress-of-a-long-check 0.15
xdotool key Escape
shot 13-stopped-with-esc

# The map of a change with many folders: the program started anew with a file to compare with
# the baseline, the map shown from the list's menu (its last item), a tile's tool tip, and the
# inside of the largest folder after a double click on it (the largest tile is at the map's top
# left).
kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
rm -rf "$work/bin/default/c.vnh"
mv "$work/c.vnh.kept" "$work/bin/default/c.vnh"
many_changes c "$work/many.vnh"
"$work/bin/varnhold" "$work/many.vnh" 2>"$work/program.log" &
pid=$!
window=$(find_window '^Varnhold 1\.0$')
focus "$window"
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 780 420
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 60))" "$((Y + 80))" click 3
sleep 0.5
xdotool key Up Return
xdotool mousemove 5 5
shot 14-map-of-the-change
eval "$(xdotool getwindowgeometry --shell "$window")"
map_x=$((X + WIDTH / 2 + 40))
map_y=$((Y + 80))
xdotool mousemove "$map_x" "$map_y" sleep 0.2 mousemove "$((map_x + 2))" "$((map_y + 1))"
shot 15-tool-tip-of-a-tile 1.5
xdotool click 1
xdotool mousemove 5 5
shot 16-a-click-selects-the-row
xdotool mousemove "$map_x" "$map_y" click --repeat 2 --delay 80 1
xdotool mousemove 5 5
shot 17-inside-the-largest-folder
