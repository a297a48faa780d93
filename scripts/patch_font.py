#!/usr/bin/python3
"""Patches a Noto Sans SC TrueType file so that text copied out of a PDF is exact.

Usage: patch_font.py <input.ttf> <output.ttf>

Two changes:
- The Kangxi and CJK radical code points U+2E80..U+2FDF are dropped from every cmap
  table. They share their glyphs with the common ideographs, and a PDF viewer that
  maps glyphs back to text would otherwise return the radical for the ideograph.
- The `locl` feature is emptied. It swaps some glyphs (among them the digits 0 and 1)
  for variants that no cmap entry reaches, which leaves them without text in the PDF.
"""
import sys

from fontTools.ttLib import TTFont

RADICALS = range(0x2E80, 0x2FE0)


def patch(source, target):
    # recalcTimestamp=False keeps the output identical from run to run.
    font = TTFont(source, recalcTimestamp=False)

    for table in font["cmap"].tables:
        if hasattr(table, "cmap") and table.cmap:
            for code in RADICALS:
                table.cmap.pop(code, None)

    for tag in ("GSUB", "GPOS"):
        if tag not in font:
            continue
        features = font[tag].table.FeatureList
        if features is None:
            continue
        for record in features.FeatureRecord:
            if record.FeatureTag == "locl":
                record.Feature.LookupListIndex = []
                record.Feature.LookupCount = 0

    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    patch(sys.argv[1], sys.argv[2])
