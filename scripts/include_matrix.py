#!/usr/bin/env python3
"""Prints which folder includes which (counts of #include "folder/..." lines) and fails
listing every include that points upward, against the layers in scripts/layers.txt.
A program entry (main_*.cpp) inside a layer fails too: programs/ holds them all.

usage: scripts/include_matrix.py [SOURCE_DIR]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')
# Folders any layer may include besides the layers: generated data headers.
DATA_FOLDERS = {"resources"}


def read_layers(path):
    direct = {}
    order = []
    with open(path) as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, below = line.partition(":")
            name = name.strip()
            direct[name] = below.split()
            order.append(name)
    visible = {}
    for name in order:
        seen = set()
        for below in direct[name]:
            if below not in visible:
                sys.exit(f"layers.txt: {name} builds on {below}, which is not listed above it")
            seen |= visible[below] | {below}
        visible[name] = seen
    return order, visible


def scan(root, layers):
    counts = {}  # (from, to) -> count
    between = []  # (file, line number, folder) of every include between layers
    unknown = []
    entries = []  # program entries found inside a layer
    for layer in layers:
        base = os.path.join(root, layer)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.join(dirpath, name)
                if name.startswith("main_"):
                    entries.append(os.path.relpath(path, root))
                with open(path, errors="replace") as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        if not m:
                            continue
                        target = m.group(1)
                        if target == layer:
                            continue
                        rel = os.path.relpath(path, root)
                        if target in layers:
                            counts[(layer, target)] = counts.get((layer, target), 0) + 1
                            between.append((rel, number, target))
                        elif target not in DATA_FOLDERS:
                            unknown.append((rel, number, target))
    return counts, between, unknown, entries


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    order, visible = read_layers(os.path.join(root, "scripts", "layers.txt"))
    counts, includes, unknown, entries = scan(root, order)
    bad = [(f, n, t) for (f, n, t) in includes if t not in visible[f.split(os.sep)[0]]]

    print("includes by folder (from -> to: count), layers from the bottom:")
    for src in order:
        row = [f"{dst} {counts[(src, dst)]}" for dst in order if (src, dst) in counts]
        print(f"  {src:9} -> {', '.join(row) if row else '-'}")
    if bad or unknown or entries:
        for f in entries:
            print(f"  {f}: a program entry inside a layer (programs/ holds them)")
        if bad:
            print(f"{len(bad)} upward include(s):")
            for f, n, t in bad:
                print(f"  {f}:{n}: includes {t}/")
        if unknown:
            print(f"{len(unknown)} include(s) of a folder that is no layer:")
            for f, n, t in unknown:
                print(f"  {f}:{n}: includes {t}/")
        return 1
    print("no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
