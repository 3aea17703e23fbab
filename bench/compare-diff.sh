#!/usr/bin/env bash
# Times `varnhold-cli diff` of generated database pairs end to end, beside `wc -l` of the same
# two files in the same hyperfine run, and measures the diff's peak memory. The ratio to wc -l
# is the result: reading the files is the least any comparison must do, and both commands of a
# run share the machine's noise. Then times the largest report there is, each baseline against
# an empty base (a row for every folder), as text and as JSON in one hyperfine run, with the
# peak memory of each.

set -euo pipefail

usage() {
    cat <<'EOF'
usage: bench/compare-diff.sh [--sizes "1 10"] [--seed N] [--runs N] [--bin DIR] [WORK_FOLDER]

  --sizes LIST  millions of folders per pair, blank-separated (default "1 10"; a pair of ten
                million takes 2.3 GB of disk)
  --seed N      seed of the generated pairs (default 1)
  --runs N      timed runs of each command after one warm-up run (default 5)
  --bin DIR     folder of varnhold-cli, gen-bases and peak-rss (default build/default/bin)
WORK_FOLDER holds the pairs, kept and reused while size and seed match, and hyperfine's CSV
files. Default: ${TMPDIR:-/tmp}/varnhold-diff-bench.
EOF
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sizes="1 10"
seed=1
runs=5
bin="$repo/build/default/bin"
work="${TMPDIR:-/tmp}/varnhold-diff-bench"
while [[ $# -gt 0 ]]; do
    case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "compare-diff: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) work=$1; shift ;;
    esac
done

for tool in varnhold-cli gen-bases peak-rss; do
    [[ -x "$bin/$tool" ]] || { echo "compare-diff: no $tool in $bin (cmake --build --preset default)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "compare-diff: hyperfine is not installed" >&2; exit 1; }

# A pair of N million folders, generated unless the same size and seed are there already.
make_pair() {
    local pair="$work/$1m" stamp="$1 million, seed $seed"
    if [[ -f "$pair/stamp" && "$(cat "$pair/stamp")" == "$stamp" ]]; then
        return
    fi
    echo "== generating a pair of $stamp"
    rm -rf "$pair" && mkdir -p "$pair"
    "$bin/gen-bases" --folders "$(($1 * 1000000))" --seed "$seed" "$pair"
    echo "$stamp" >"$pair/stamp"
}

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds).
median_of() { awk -F, -v name="$1" '$1 == name { print $4 }' "$2"; }

time_pair() {
    local pair="$work/$1m" csv="$work/diff-$1m.csv"
    local baseline="$pair/baseline.vnh" current="$pair/current.vnh"
    cat "$baseline" "$current" >/dev/null # into the page cache
    hyperfine -N --style basic --warmup 1 --runs "$runs" --export-csv "$csv" \
        -n diff "$bin/varnhold-cli diff $baseline $current" \
        -n wc "wc -l $baseline $current" >"$work/diff-$1m.log" 2>&1
    local diff wc peak
    diff=$(median_of diff "$csv")
    wc=$(median_of wc "$csv")
    peak=$(peak_mib "$bin/varnhold-cli" diff "$baseline" "$current")
    printf '| %s | %s | %.0f | %.3f | %.3f | %.1f | %s |\n' "$1M" \
        "$(($(wc -l <"$baseline") - 1))" "$(($(stat -c %s "$baseline") / 1048576))" \
        "$diff" "$wc" "$(awk -v a="$diff" -v b="$wc" 'BEGIN { print a / b }')" "$peak" \
        >>"$work/summary.md"
}

peak_mib() {
    "$bin/peak-rss" "$@" 2>&1 >/dev/null | awk '/^peak-rss:/ { printf "%.0f", $2 / 1024 }'
}

# Every folder of the baseline as a row: its bytes are gone in an empty base.
time_report() {
    local baseline="$work/$1m/baseline.vnh" empty="$work/empty.vnh" csv="$work/report-$1m.csv"
    printf 'Time=1/1/26 0:00:00\r\n' >"$empty"
    hyperfine -N --style basic --warmup 1 --runs "$runs" --export-csv "$csv" \
        -n text "$bin/varnhold-cli diff $baseline $empty" \
        -n json "$bin/varnhold-cli diff --json $baseline $empty" >"$work/report-$1m.log" 2>&1
    local text json
    text=$(median_of text "$csv")
    json=$(median_of json "$csv")
    printf '| %s | %.3f | %.3f | %.2f | %s | %s |\n' "$1M" "$text" "$json" \
        "$(awk -v a="$json" -v b="$text" 'BEGIN { print a / b }')" \
        "$(peak_mib "$bin/varnhold-cli" diff "$baseline" "$empty")" \
        "$(peak_mib "$bin/varnhold-cli" diff --json "$baseline" "$empty")" >>"$work/reports.md"
}

mkdir -p "$work"
printf '%s\n%s\n' "| pair | folders | MiB per file | diff s (median) | wc -l s | diff/wc | diff peak MiB |" \
    "|---|---|---|---|---|---|---|" >"$work/summary.md"
for size in $sizes; do
    make_pair "$size"
done
printf '%s\n%s\n' "| baseline against an empty base | text s (median) | JSON s | JSON/text | text peak MiB | JSON peak MiB |" \
    "|---|---|---|---|---|---|" >"$work/reports.md"
for size in $sizes; do
    echo "== timing the pair of $size million"
    time_pair "$size"
    echo "== timing the reports of every folder of $size million"
    time_report "$size"
done
echo "== summary, $(date +%F), load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
cat "$work/summary.md"
echo
cat "$work/reports.md"
