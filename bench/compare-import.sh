#!/usr/bin/env bash
# Times `varnhold-cli history import` of a generated ncdu export end to end, beside `wc -l` of the
# same file in the same hyperfine run (reading the file is the least any import must do, and
# both commands share the machine's noise), and measures the import's peak memory. Each timed
# run imports into an empty history of its own.

set -euo pipefail

usage() {
    cat <<'USAGE'
usage: bench/compare-import.sh [--files N] [--per-folder K] [--runs N] [--bin DIR] [WORK_FOLDER]

  --files N     files in the export (default 1000000)
  --per-folder K  files in each folder (default 20: 50,000 folders for a million files)
  --runs N      timed runs after one warm-up run (default 5)
  --bin DIR     folder of varnhold-cli, gen-ncdu-export and peak-rss (default build/default/bin)
WORK_FOLDER holds the export, a portable copy of the companion and hyperfine's CSV file.
Default: ${TMPDIR:-/tmp}/varnhold-import-bench.
USAGE
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
files=1000000
per_folder=20
runs=5
bin="$repo/build/default/bin"
work="${TMPDIR:-/tmp}/varnhold-import-bench"
while [[ $# -gt 0 ]]; do
    case "$1" in
    --files) files=$2; shift 2 ;;
    --per-folder) per_folder=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "compare-import: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) work=$1; shift ;;
    esac
done

for tool in varnhold-cli gen-ncdu-export peak-rss; do
    [[ -x "$bin/$tool" ]] || { echo "compare-import: no $tool in $bin (cmake --build --preset default)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "compare-import: hyperfine is not installed" >&2; exit 1; }

# A portable copy whose drive t is an empty folder: the export names that folder as its root.
rm -rf "$work" && mkdir -p "$work/copy/drives" "$work/root"
cp "$bin/varnhold-cli" "$work/copy/" && touch "$work/copy/portable"
ln -s "$work/root" "$work/copy/drives/t"
export_file="$work/export.json"
"$bin/gen-ncdu-export" --files "$files" --per-folder "$per_folder" "$work/root" "$export_file"
echo "== export of $files files: $(du -h "$export_file" | cut -f1)"

import="rm -rf $work/copy/history && $work/copy/varnhold-cli history import t $export_file"
hyperfine --warmup 1 --runs "$runs" --export-csv "$work/import.csv" \
    -n "history import" "$import" -n "wc -l" "wc -l $export_file"
rm -rf "$work/copy/history"
echo "== peak memory of the import"
"$bin/peak-rss" "$work/copy/varnhold-cli" history import t "$export_file"
