# Shared by the look-at-window scripts (sourced, not run): the small tree whose drive they check,
# the change made to it between the two checks, and finding the flag button on the screen.

# make_tree FOLDER: a few folders and files of known sizes.
make_tree() {
    mkdir -p "$1/docs/letters" "$1/music" "$1/photos"
    head -c 12000 /dev/zero >"$1/docs/report.txt"
    head -c 3000 /dev/zero >"$1/docs/letters/to-anna.txt"
    head -c 4500000 /dev/zero >"$1/music/song.ogg"
    head -c 250000 /dev/zero >"$1/photos/lake.jpg"
}

# change_tree FOLDER: one folder grows (by a file large enough to be kept by name), one shrinks,
# one is new, one is gone; and deep below a long path, a (sparse) file of 2,147,483,648 bytes,
# the change that once showed cut in the list.
change_tree() {
    head -c 20000 /dev/zero >>"$1/docs/report.txt"
    truncate -s 3000000 "$1/docs/video.mkv"
    rm -r "$1/docs/letters"
    rm "$1/photos/lake.jpg"
    mkdir -p "$1/new folder" && head -c 777 /dev/zero >"$1/new folder/notes.txt"
    local long="$1/projects/an-example-project-with-a-rather-long-name/build/intermediate-files"
    mkdir -p "$long/of-the-nightly-run" && truncate -s 2147483648 "$long/of-the-nightly-run/big.bin"
}

# red_centre IMAGE [X Y]: the middle of the flag picture's red (no other picture has it) in
# IMAGE, plus X and Y; fails when IMAGE shows no flag.
red_centre() {
    convert "$1" txt:- |
        awk -F'[,:]' -v x="${2:-0}" -v y="${3:-0}" '/#DD1111/ { n++; sx += $1; sy += $2 }
            END { if (n) printf "%d %d\n", x + sx / n, y + sy / n; else exit 1 }'
}

# past_history CLI LETTER: three earlier states of the small tree, ten, six and two days ago,
# added to drive LETTER's history by the companion CLI (a portable copy: the history lies beside
# it), so that the history's chart and list have dates to show.
past_history() {
    local days file files=()
    for days in 10 6 2; do
        file=$(mktemp --suffix=.vnh)
        {
            printf 'Time=%s\r\n' "$(date -d "$days days ago" '+%m/%d/%y %H:%M:%S')"
            printf '%s:\\docs\\letters=3000\r\n' "$2"
            printf '%s:\\docs=%d\r\n' "$2" $((12000 - days * 900))
            printf '%s:\\music=%d\r\n' "$2" $((4500000 - days * 200000))
            printf '%s:\\photos=250000\r\n%s:=0\r\n' "$2" "$2"
        } >"$file"
        touch -d "$days days ago" "$file"
        files+=("$file")
    done
    "$1" history import "$2" "${files[@]}" >/dev/null
    rm -f "${files[@]}"
}

# many_changes LETTER FILE: a database file of drive LETTER that, against the baseline of the
# small tree, changes many folders by many sizes: a map with something to show.
many_changes() {
    local n
    {
        printf 'Time=%s\r\n' "$(date '+%m/%d/%y %H:%M:%S')"
        printf '%s:\\docs\\letters=1000\r\n' "$1"
        for n in 1 2 3 4 5 6 7 8; do printf '%s:\\docs\\project-%d=%d\r\n' "$1" "$n" $((n * n * 9000)); done
        printf '%s:\\docs=12000\r\n' "$1"
        for n in 1 2 3 4 5 6; do printf '%s:\\music\\album-%d=%d\r\n' "$1" "$n" $((n * 150000)); done
        printf '%s:\\music=500000\r\n' "$1"
        for n in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '%s:\\photos\\trip-%d=%d\r\n' "$1" "$n" $((n * 40000)); done
        printf '%s:\\photos=250000\r\n' "$1"
        for n in 1 2 3 4; do printf '%s:\\videos\\clip-%d=%d\r\n' "$1" "$n" $((n * 700000)); done
        printf '%s:\\videos=0\r\n%s:=0\r\n' "$1" "$1"
    } >"$2"
}
