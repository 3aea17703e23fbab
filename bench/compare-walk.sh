#!/usr/bin/env bash
# Times a whole-process `varnhold-cli scan` of warm trees against GNU du and, where installed,
# ncdu and gdu: one hyperfine run per tree with every tool side by side, then the medians and
# each tool's ratio to du. Also measures the peak memory of `varnhold-cli check` (and of the
# other tools) on the largest generated tree.
#
# Ratios, not absolute times, are the result: a shared machine is noisy, but the tools of one
# run share its noise.

set -euo pipefail

usage() {
    cat <<'EOF'
usage: bench/compare-walk.sh [options] [WORK_FOLDER]

WORK_FOLDER holds the generated trees (kept between runs and reused when their preset and seed
match), the program folder and the results. Default: ${TMPDIR:-/tmp}/varnhold-walk-bench.

  --trees LIST   trees to time, blank-separated: small, medium, large (generated) and usr (the
                 real /usr). Default: "medium large usr"
  --seed N       seed of the generated trees (default 1)
  --rounds N     hyperfine runs per tree (default 3); the figures are medians over rounds, so
                 a burst of other load on a shared machine spoils one round, not the result
  --runs N       timed runs of each tool per round (default 5)
  --warmup N     untimed runs of each tool first in each round, to warm the cache (default 2)
  --bin DIR      folder of varnhold-cli, gen-tree and peak-rss (default: build/default/bin of
                 this repository, built with `cmake --build --preset default` when missing)
  --no-memory    skip the peak-memory measurement
  --clean        remove WORK_FOLDER at the end
EOF
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
trees="medium large usr"
seed=1
rounds=3
runs=5
warmup=2
bin="$repo/build/default/bin"
memory=yes
clean=no
work="${TMPDIR:-/tmp}/varnhold-walk-bench"

while [[ $# -gt 0 ]]; do
    case "$1" in
    --trees) trees=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --no-memory) memory=no; shift ;;
    --clean) clean=yes; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "compare-walk: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) work=$1; shift ;;
    esac
done

die() {
    echo "compare-walk: $*" >&2
    exit 1
}

have() { command -v "$1" >/dev/null 2>&1; }

ensure_binaries() {
    local missing=no tool
    for tool in varnhold-cli gen-tree peak-rss; do
        [[ -x "$bin/$tool" ]] || missing=yes
    done
    if [[ $missing == yes ]]; then
        [[ "$bin" == "$repo/build/default/bin" ]] || die "no varnhold-cli, gen-tree, peak-rss in $bin"
        echo "== building varnhold-cli, gen-tree and peak-rss"
        (cd "$repo" && cmake --preset default >/dev/null &&
            cmake --build --preset default --target varnhold-cli gen-tree peak-rss)
    fi
    have hyperfine || die "hyperfine is not installed"
    have du || die "du is not installed"
}

# The program runs from a folder of its own, whose drives/t leads to the tree being timed.
prepare_program() {
    program="$work/program"
    mkdir -p "$program/drives" "$program/default"
    cp -f "$bin/varnhold-cli" "$program/varnhold-cli"
}

point_drive_t() { ln -sfn "$1" "$program/drives/t"; }

# Generates a preset tree unless the same preset and seed are already there. The description
# (folders, files, links) lives beside the tree, never inside it, so it counts nowhere.
make_tree() {
    local preset=$1 tree="$work/tree-$1" info="$work/tree-$1.info"
    if [[ -d "$tree" && -f "$info" && "$(head -n 1 "$info")" == "$preset seed $seed" ]]; then
        return
    fi
    echo "== generating the $preset tree (seed $seed)"
    rm -rf "$tree" "$info"
    local summary
    summary=$("$bin/gen-tree" --preset "$preset" --seed "$seed" "$tree")
    printf '%s seed %s\n%s\n' "$preset" "$seed" "${summary#*: }" >"$info"
}

tree_path() {
    case "$1" in
    usr) echo /usr ;;
    small | medium | large) echo "$work/tree-$1" ;;
    *) die "unknown tree $1 (small, medium, large or usr)" ;;
    esac
}

# "<folders> folders (...), <files> files, ...": from gen-tree's summary, or counted for a real
# tree (every entry that is no folder counts as a file).
describe_tree() {
    local name=$1 path=$2
    if [[ -f "$work/tree-$name.info" ]]; then
        sed -n 2p "$work/tree-$name.info" | sed 's/, seed.*//'
    else
        local folders files
        folders=$(find "$path" -xdev -type d 2>/dev/null | wc -l)
        files=$(find "$path" -xdev ! -type d 2>/dev/null | wc -l)
        echo "$folders folders, $files files and links"
    fi
}

# One hyperfine run per round: every tool on the same warm tree, one after the other.
time_tree() {
    local name=$1 path=$2 round size
    point_drive_t "$path"
    local -a commands=(
        -n varnhold-cli "'$program/varnhold-cli' scan t"
        -n du "du -S -b -l -x '$path'"
    )
    if have ncdu; then commands+=(-n ncdu "ncdu -0 -o /dev/null '$path'"); fi
    if have gdu; then commands+=(-n gdu "gdu -n -p '$path'"); fi
    size=$(describe_tree "$name" "$path")
    echo "== $name: $size"
    rm -f "$work/walk-$name".*.csv
    for ((round = 1; round <= rounds; round++)); do
        hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
            --export-csv "$work/walk-$name.$round.csv" "${commands[@]}" \
            >"$work/walk-$name.$round.log" 2>&1
    done
    print_medians "$name" "$size" "$work/walk-$name".*.csv
    # A parallel walk loses a core to any other busy process, a single-thread tool does not:
    # figures from a busy machine understate the walk.
    echo "load average after the runs: $(cut -d ' ' -f 1-3 /proc/loadavg)"
}

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds). For each tool: the
# median over rounds of its median, and the median over rounds of its ratio to du in that round.
# Prints them and appends one row to the summary table.
print_medians() {
    local name=$1 size=$2
    shift 2
    awk -F, -v tree="$name" -v size="$size" -v summary="$work/summary.md" '
        function median(list, n,    i, j, t, a) {
            n = split(list, a, " ")
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        FNR == 1 { round++; next }
        {
            if (!($1 in seen)) { seen[$1] = 1; order[++tools] = $1 }
            time[round, $1] = $4
            times[$1] = times[$1] " " $4
        }
        END {
            for (r = 1; r <= round; r++)
                for (t = 1; t <= tools; t++)
                    ratios[order[t]] = ratios[order[t]] " " time[r, order[t]] / time[r, "du"]
            printf "%-14s %10s %10s   (%d rounds)\n", "tool", "median s", "ratio/du", round
            for (t = 1; t <= tools; t++)
                printf "%-14s %10.3f %10.2f\n", order[t], median(times[order[t]]), median(ratios[order[t]])
            split(size, word, " ")
            row = sprintf("| %s | %s | %s |", tree, word[1], word[index(size, "(") ? 7 : 3])
            n = split("varnhold-cli du ncdu gdu", names, " ")
            for (i = 1; i <= n; i++)
                row = row ((names[i] in seen) ? sprintf(" %.3f |", median(times[names[i]])) : " - |")
            printf "%s %.2f |\n", row, median(ratios["varnhold-cli"]) >> summary
        }' "$@"
}

# The command's peak resident memory in MiB; its own output is dropped.
peak_mib() {
    "$bin/peak-rss" "$@" 2>&1 >/dev/null | awk '/^peak-rss:/ { kib = $2 } END { printf "%.1f", kib / 1024 }'
}

# Peak memory on the largest generated tree: scan, and check against a fresh baseline of the
# same tree (both bases and the report held at once, the realistic worst case).
measure_memory() {
    local name="" candidate
    for candidate in large medium small; do
        if [[ " $trees " == *" $candidate "* ]]; then
            name=$candidate
            break
        fi
    done
    if [[ -z $name ]]; then
        return 0
    fi
    local path
    path=$(tree_path "$name")
    point_drive_t "$path"
    "$program/varnhold-cli" save-default t >/dev/null
    echo "== peak memory on the $name tree"
    {
        printf '%-30s %10s\n' "command" "peak MiB"
        printf '%-30s %10s\n' "varnhold-cli scan t" "$(peak_mib "$program/varnhold-cli" scan t)"
        printf '%-30s %10s\n' "varnhold-cli check t" "$(peak_mib "$program/varnhold-cli" check t)"
        printf '%-30s %10s\n' "du -S -b -l -x" "$(peak_mib du -S -b -l -x "$path")"
        if have ncdu; then
            printf '%-30s %10s\n' "ncdu -0 -o /dev/null" "$(peak_mib ncdu -0 -o /dev/null "$path")"
        fi
        if have gdu; then
            printf '%-30s %10s\n' "gdu -n -p" "$(peak_mib gdu -n -p "$path")"
        fi
    } | tee "$work/memory-$name.txt"
    rm -f "$program/default/t.vnh"
}

main() {
    ensure_binaries
    mkdir -p "$work"
    printf '%s\n%s\n' "| tree | folders | files | varnhold-cli s | du s | ncdu s | gdu s | varnhold-cli/du |" \
        "|---|---|---|---|---|---|---|---|" >"$work/summary.md"
    prepare_program
    local name
    for name in $trees; do
        [[ $name == usr ]] || make_tree "$name"
    done
    echo "disk: $(df -h "$work" | awk 'NR == 2 { print $4 " free" }')"
    for name in $trees; do
        time_tree "$name" "$(tree_path "$name")"
    done
    if [[ $memory == yes ]]; then
        measure_memory
    fi
    echo "== summary, $(date +%F) (hyperfine logs and CSV files in $work)"
    cat "$work/summary.md"
    if [[ $clean == yes ]]; then
        rm -rf "$work"
    fi
}

main
