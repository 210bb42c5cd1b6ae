#!/bin/sh
# Instructions per list frame, counted by callgrind inside the loop's repaint only (200
# frames of a 100-row and of a 20,000-row list). Usage: bench/list_instructions.sh BUILD_DIR
set -eu
build=${1:-build}
bin="$build/bench/bench_list"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for rows in 100 20000; do
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.$rows" \
        --toggle-collect='tavro::Party::repaintIfDirty()' \
        "$bin" --benchmark_filter="BM_ListFrames200/$rows/" >/dev/null 2>"$out/log.$rows"
    total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/cg.$rows")
    echo "list of $rows rows: $((total / 200)) instructions per frame"
done
