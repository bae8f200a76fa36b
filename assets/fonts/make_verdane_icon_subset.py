#!/usr/bin/python3
"""Builds MaterialSymbolsOutlined-Subset.ttf, the icon font the app loads:
MaterialSymbolsOutlined.ttf (Apache 2.0) cut down to the glyphs of the icons
the app can show and of the font's few letters, digits and spaces, with the
outlines, the hinting and the metrics as they are, so each kept glyph is drawn
with the same pixels. The ligatures that spell icons by name go: the app names
every icon by its code point.

The code points: every one of core/icons/verdane_icon_table.cpp (the names the
service configures) and every private-use literal (U+E000 to U+F8FF, written
0xE000) in the sources under app/, core/, features/, plugins/ and runner/.
tests/core/icons/verdane_icons_test.cpp checks the same set against the
subset, so a new icon in the code fails there until this is run again.

Needs python3-fonttools. Run from this folder: ./make_verdane_icon_subset.py
"""
import pathlib
import re

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "MaterialSymbolsOutlined.ttf"
TARGET = "MaterialSymbolsOutlined-Subset.ttf"
ROOT = pathlib.Path(__file__).resolve().parents[2]
FOLDERS = ("app", "core", "features", "plugins", "runner")
LITERAL = re.compile(r"\b0[xX]([eEfF][0-9a-fA-F]{3})\b")


def named_code_points():
    points = set()
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                for digits in LITERAL.findall(path.read_text(encoding="utf-8")):
                    value = int(digits, 16)
                    if value <= 0xF8FF:
                        points.add(value)
    return points


# The header keeps the whole font's bounding box: the metrics read from it stay the same.
font = TTFont(SOURCE, recalcBBoxes=False)
available = font.getBestCmap()
icons = sorted(p for p in named_code_points() if p in available)
others = sorted(p for p in available if p < 0xE000)
options = subset.Options()
options.layout_features = []
options.name_IDs = ["*"]
options.name_languages = ["*"]
options.name_legacy = True
options.notdef_glyph = True
options.notdef_outline = True
options.glyph_names = True
options.drop_tables = []
options.prune_unicode_ranges = False
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=icons + others)
subsetter.subset(font)
font.save(TARGET)
print(f"{TARGET}: {len(icons)} icons, {len(others)} other characters, {len(font.getGlyphOrder())} glyphs")
