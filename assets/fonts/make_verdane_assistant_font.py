#!/usr/bin/python3
"""Builds VerdaneAssistant.ttf: the auto_awesome drawing of Material Symbols
Outlined (Apache 2.0) as the only glyph, at code point U+F56B.

Needs python3-fonttools. Run from this folder: ./make_verdane_assistant_font.py
"""
from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "MaterialSymbolsOutlined.ttf"
TARGET = "VerdaneAssistant.ttf"
FAMILY = "VerdaneAssistant"
CODE_POINT = 0xF56B

font = TTFont(SOURCE)
glyph = font.getBestCmap()[0xE65F]  # auto_awesome
options = subset.Options()
options.layout_features = []
options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
options.notdef_outline = True
subsetter = subset.Subsetter(options)
subsetter.populate(glyphs=[glyph])
subsetter.subset(font)

for table in font["cmap"].tables:
    table.cmap = {CODE_POINT: glyph}
names = font["name"]
for record in list(names.names):
    if record.nameID in (1, 4, 16):
        record.string = FAMILY
    elif record.nameID == 6:
        record.string = FAMILY + "-Regular"
    elif record.nameID == 3:
        record.string = FAMILY + ";1.0"
names.names = [r for r in names.names if r.nameID in (0, 1, 2, 3, 4, 5, 6)]
for table in ("GSUB", "STAT", "meta"):
    if table in font:
        del font[table]
font["OS/2"].usFirstCharIndex = CODE_POINT
font["OS/2"].usLastCharIndex = CODE_POINT
font.save(TARGET)
