#!/usr/bin/env bash
# Looks at the Win32 window as a person would: runs varnhold.exe under Wine, framed by Wine's
# virtual desktop, in a virtual X server. Drive d is a small tree; the steps are those of the
# Linux window's script (scripts/look-at-window.sh): choose the drive, check, save a baseline,
# change a file, check again, widen the window, and fail a save. A screenshot of each step.
#
#   scripts/look-at-window.sh windows [program] [folder for the screenshots]
#
# Defaults: build/windows/bin/varnhold.exe and build/screenshots/windows. Needs wine, xvfb-run,
# xdotool and ImageMagick; fonts-wine gives the window the fonts it asks for. Wine keeps its
# settings in $WINEPREFIX (default build/wine-look), made on the first run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/look-at-window-common.sh"
program=$(realpath "${1:-$root/build/windows/bin/varnhold.exe}")
shots=$(realpath -m "${2:-$root/build/screenshots/windows}")

if [ -z "${LOOK_AT_WINDOW_INSIDE:-}" ]; then
    exec env LOOK_AT_WINDOW_INSIDE=1 xvfb-run -a -s "-screen 0 800x600x24" "$0" "$program" "$shots"
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$root/build/wine-look}
work=$(mktemp -d)
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -f "$WINEPREFIX/dosdevices/d:"
    rm -rf "$work"
}
trap cleanup EXIT

[ -d "$WINEPREFIX/drive_c" ] || wineboot -i >"$work/wineboot.log" 2>&1
# A new drive letter shows only to a wineserver started after it was made.
wineserver -k 2>/dev/null || true

# A portable copy, as unpacked from the zip: it keeps its default folder beside itself, and
# finds its ReadMe.txt there.
mkdir -p "$work/bin"
cp "$program" "$work/bin/varnhold.exe"
cp "$root/ReadMe.txt" "$work/bin/"
touch "$work/bin/portable"
# The history's snapshots of earlier days, written by the Linux companion: one file format.
cp "$root/build/default/bin/varnhold-cli" "$work/bin/"
past_history "$work/bin/varnhold-cli" d
make_tree "$work/tree"
ln -sfn "$work/tree" "$WINEPREFIX/dosdevices/d:"
mkdir -p "$shots"
rm -f "$shots"/*.png

shot() {
    sleep 0.7 # let the window repaint
    import -window root "$shots/$1.png"
    echo "saved $shots/$1.png"
}
# The middle of the flag picture: the "Save database as default" button, wherever the window
# stands on the desktop.
flag_button() {
    import -window root "$work/screen.png"
    red_centre "$work/screen.png"
}
wait_for_window() {
    for _ in $(seq 60); do
        flag_button >/dev/null 2>&1 && return 0
        sleep 0.5
    done
    echo "the window did not appear; the program said:" >&2
    cat "$work/program.log" >&2
    return 1
}

(cd "$work/bin" && exec wine explorer /desktop=Varnhold,780x540 varnhold.exe) \
    >"$work/program.log" 2>&1 &
wait_for_window
desktop=$(xdotool search --name 'Wine desktop' | head -1)
xdotool windowfocus --sync "$desktop" 2>/dev/null || xdotool windowfocus "$desktop"
shot 1-started

# The keyboard goes from the list to the drive box; the next item is drive d.
xdotool key Tab Down
xdotool key F9
shot 2-first-check-of-drive-d-without-baseline

read -r flag_x flag_y <<<"$(flag_button)"
xdotool mousemove "$flag_x" "$flag_y"
sleep 1.5 # long enough for the tool tip
shot 3-tooltip-over-save-as-default
xdotool click 1
shot 4-confirm-box
xdotool key Return
sleep 0.5
if [ ! -f "$work/bin/default/d.vnh" ]; then
    echo "the baseline was not written: the click missed the button?" >&2
    exit 1
fi

change_tree "$work/tree"
xdotool mousemove 5 5 key F9
shot 5-second-check-shows-changes

# A click on the "Change" header sorts the changed folders, the largest change first; the
# header is the list's first 19 or so pixels, under the 29 high strip, and "Change" is the
# right column, 100 wide.
xdotool mousemove $((flag_x - 148 + 431)) $((flag_y - 10 + 38)) click 1
xdotool mousemove 5 5
shot 5-sorted-by-change

# The first folder, the largest change, has a long path that its column cuts: its tip shows it
# whole. The heading row lies about 56 below the client area's top, the first folder 14 below it.
row_x=$((flag_x - 148 + 100))
row_y=$((flag_y - 10 + 70))
xdotool mousemove "$row_x" "$row_y"
sleep 1.5
shot 5b-tip-of-a-cut-path
# Its menu: subtree totals one level below the drive, then back to the folders' own changes.
xdotool click 3
sleep 0.5
xdotool key s
shot 5c-subtree-totals-menu
xdotool key 1
xdotool mousemove 5 5
shot 5d-subtree-totals-one-level
xdotool mousemove "$row_x" "$row_y" click 3
sleep 0.5
xdotool key w
xdotool mousemove 5 5

# Drag the size grip: the flag's red stands about 148 and 10 from the client area's corner, and
# the grip sits at the opposite corner of the 481 by 251 client area. Wine follows a drag only
# with pauses between its steps.
grip_x=$((flag_x - 148 + 476))
grip_y=$((flag_y - 10 + 246))
xdotool mousemove "$grip_x" "$grip_y"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3; do
    sleep 0.2
    xdotool mousemove $((grip_x + 40 * step)) $((grip_y + 20 * step))
done
sleep 0.3
xdotool mouseup 1
shot 6-wider-window

# The row menu of docs, which every snapshot lists: the second row below the heading, below the
# largest change, about 70 pixels below the flag's red and left of it. Then History of this
# folder, and Files that changed.
read -r flag_x flag_y <<<"$(flag_button)"
xdotool mousemove $((flag_x - 100)) $((flag_y + 70)) click 3
sleep 0.7
xdotool key h
shot 6a-folder-history-chart
xdotool key Escape
xdotool mousemove $((flag_x - 100)) $((flag_y + 70)) click 3
sleep 0.7
xdotool key f
shot 6aa-files-that-changed
xdotool key Escape
xdotool key ctrl+h
shot 6b-snapshots-to-compare-with
xdotool key Up Return # the snapshot before the newest
shot 6c-changes-since-a-snapshot

# A baseline that cannot be written: the error box, and the old baseline left alone.
mv "$work/bin/default/d.vnh" "$work/d.vnh.kept"
mkdir "$work/bin/default/d.vnh"
read -r flag_x flag_y <<<"$(flag_button)"
xdotool mousemove "$flag_x" "$flag_y" click 1
sleep 0.7
xdotool key Return
shot 7-error-box-for-a-failed-save
xdotool key Return

# The map of a change with many folders: the program started anew with a file of drive c to
# compare with a baseline of the small tree, the map shown from the list's menu (m), a tile's
# tool tip, and the inside of the largest folder after a double click on it. The window grows to
# the desktop's width; the map takes its right half, its largest tile at the top left.
wineserver -k 2>/dev/null || true
sleep 1
printf 'Time=12/01/26 10:00:00\r\nc:\\docs\\letters=3000\r\nc:\\docs=12000\r\nc:\\music=4500000\r\nc:\\photos=250000\r\nc:=0\r\n' \
    >"$work/bin/default/c.vnh"
many_changes c "$work/bin/many.vnh"
(cd "$work/bin" && exec wine explorer /desktop=Varnhold,780x540 varnhold.exe many.vnh) \
    >"$work/program.log" 2>&1 &
wait_for_window
read -r flag_x flag_y <<<"$(flag_button)"
xdotool mousemove $((flag_x - 100)) $((flag_y + 70)) click 3
sleep 0.7
xdotool key m
xdotool mousemove 5 5
shot 8-map-of-the-change
read -r flag_x flag_y <<<"$(flag_button)"
map_x=$((flag_x - 148 + 382 + 40))
map_y=$((flag_y + 60))
xdotool mousemove "$map_x" "$map_y" sleep 0.2 mousemove "$((map_x + 2))" "$((map_y + 1))"
sleep 1.5 # long enough for the tool tip
shot 8a-tool-tip-of-a-tile
xdotool click 1
xdotool mousemove 5 5
shot 8b-a-click-selects-the-row
xdotool mousemove "$map_x" "$map_y" click --repeat 2 --delay 80 1
xdotool mousemove 5 5
shot 8c-inside-the-largest-folder
