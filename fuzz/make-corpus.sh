#!/usr/bin/env bash
# Makes the fuzz targets' seed corpus anew with the program's own writers: builds the fuzz
# preset's corpus writer and replaces the seeds it writes in fuzz/corpus (inputs that crashed a
# reader once, named crash-*, are kept). The scans of other tools in fuzz/corpus/scan_import are
# kept too: no writer of ours makes them, so they were written after those tools' output.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target make_fuzz_corpus
find fuzz/corpus -type f ! -name 'crash-*' ! -path 'fuzz/corpus/scan_import/*' -delete
build/fuzz/bin/make_fuzz_corpus fuzz/corpus
