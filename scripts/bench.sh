#!/bin/sh
# Runs every benchmark program of the optimised build and prints its figures.
build=$1
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" || echo "(failed: $b)"
done
