#!/usr/bin/env python3
"""Writes resources/ResourceIds.h: every id of ids.tsv as a named constant.

usage: ids_header.py IDS_TSV OUT_HEADER

The name column gives each id its constant (STR_* for strings, IMG_* for images). A
missing, malformed or repeated name, or a prefix that does not match the kind, stops the
build with the row that is wrong, so the screens never see two names for one id.
"""
import re
import sys

NAME = re.compile(r"^[A-Z][A-Z0-9_]*$")
PREFIX = {"string": "STR_", "image": "IMG_"}


def fail(where, text):
    sys.stderr.write("%s: %s\n" % (where, text))
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        fail("ids_header.py", "usage: ids_header.py IDS_TSV OUT_HEADER")
    src, out = sys.argv[1], sys.argv[2]
    with open(src, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not lines:
        fail(src, "empty")
    header = lines[0].split("\t")
    for column in ("id", "kind", "meaning", "name"):
        if column not in header:
            fail(src, "no column '%s'" % column)
    col = {c: header.index(c) for c in header}
    seen_ids, seen_names, rows = {}, {}, []
    for number, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        cells = line.split("\t")
        where = "%s:%d" % (src, number)
        if len(cells) != len(header):
            fail(where, "%d cells, header has %d" % (len(cells), len(header)))
        ident, kind, name = cells[col["id"]], cells[col["kind"]], cells[col["name"]]
        if not ident.isdigit():
            fail(where, "bad id '%s'" % ident)
        if kind not in PREFIX:
            fail(where, "bad kind '%s'" % kind)
        if not NAME.match(name) or not name.startswith(PREFIX[kind]):
            fail(where, "name '%s' is not %s<NAME>" % (name, PREFIX[kind]))
        if ident in seen_ids:
            fail(where, "id %s listed twice (line %d)" % (ident, seen_ids[ident]))
        if name in seen_names:
            fail(where, "name %s given twice (line %d)" % (name, seen_names[name]))
        seen_ids[ident], seen_names[name] = number, number
        rows.append((kind, int(ident), name, cells[col["meaning"]]))

    text = [
        "// Resource ids by name, written by resources/ids_header.py from resources/ids.tsv",
        "// (the name column); edit that table, not this file.",
        "#pragma once",
        "",
        "namespace tavro {",
        "",
    ]
    for kind, title in (("string", "Strings"), ("image", "Images")):
        text.append("// %s" % title)
        for k, ident, name, meaning in rows:
            if k == kind:
                text.append("constexpr int %s = %d;  // %s" % (name, ident, meaning))
        text.append("")
    text.append("}  // namespace tavro")
    body = "\n".join(text) + "\n"
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == body:
                return
    except OSError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(body)


if __name__ == "__main__":
    main()
