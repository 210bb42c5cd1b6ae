#!/usr/bin/python3
"""Writes the three faces the player opens, from Debian's font packages.

  msyh.ttf               face 0: Latin with its extensions, Cyrillic, Greek, Hebrew,
                         Thai, Hangul, CJK punctuation and full-width forms (everything
                         the face rule sends to face 0); Noto Sans, Noto Sans Hebrew,
                         Noto Sans Thai and Nanum Gothic merged, in that order of priority
  arial.ttf              face 1: ASCII, CJK and kana outside Japanese: Noto Sans CJK SC
  DroidSansFallback.ttf  face 2: CJK and kana in Japanese: Noto Sans CJK JP

The merged face drops hinting and layout tables: the player renders single code points,
and FreeType's own hinting replaces instructions that only fit their original fonts.
"""
import argparse
import os
import sys
import tempfile

from fontTools import merge
from fontTools.ttLib import TTCollection, TTFont

NOTO = "/usr/share/fonts/truetype/noto"
NANUM = "/usr/share/fonts/truetype/nanum"
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

MERGED = [
    (f"{NOTO}/NotoSans-Regular.ttf", "fonts-noto-core"),
    (f"{NOTO}/NotoSansHebrew-Regular.ttf", "fonts-noto-core"),
    (f"{NOTO}/NotoSansThai-Regular.ttf", "fonts-noto-core"),
    (f"{NANUM}/NanumGothic.ttf", "fonts-nanum"),
]
KEEP = {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post",
        "GlyphOrder"}


def require(path, package):
    if not os.path.exists(path):
        sys.exit(f"provision_fonts: {path} is missing (Debian package {package})")


def plain_copy(font):
    for tag in list(font.keys()):
        if tag not in KEEP:
            del font[tag]
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyf[name].removeHinting()
    font["post"].formatType = 3.0
    return font


def cjk_member(family):
    collection = TTCollection(CJK, lazy=True)
    for font in collection.fonts:
        if font["name"].getDebugName(1) == family:
            return font
    sys.exit(f"provision_fonts: {family} not in {CJK}")


def save(font, path):
    temp = path + ".tmp"
    font.save(temp)
    os.replace(temp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for path, package in MERGED:
        require(path, package)
    require(CJK, "fonts-noto-cjk")

    with tempfile.TemporaryDirectory() as work:
        parts = []
        for i, (path, _) in enumerate(MERGED):
            part = os.path.join(work, f"part{i}.ttf")
            plain_copy(TTFont(path)).save(part)
            parts.append(part)
        merged = merge.Merger(options=merge.Options(verbose=False)).merge(parts)
        name = merged["name"]
        for record in name.names:
            if record.nameID in (1, 4, 16):
                record.string = "Tavro UI"
        save(merged, os.path.join(args.out, "msyh.ttf"))

    save(cjk_member("Noto Sans CJK SC"), os.path.join(args.out, "arial.ttf"))
    save(cjk_member("Noto Sans CJK JP"), os.path.join(args.out, "DroidSansFallback.ttf"))


if __name__ == "__main__":
    main()
