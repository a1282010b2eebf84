#!/usr/bin/env python3
"""Prepares a bundled font for the app: prepare_font.py <source> <destination> [<family prefix>].

- With a prefix, the family is renamed ("Noto Sans" becomes "Dorvelta Noto Sans"): a face of the same
  name installed on the machine can no longer be picked in place of the bundled one.

- U+0009 gets a blank glyph of its own. Without one, Qt draws a tab with the space glyph, and the PDF
  writer, which names each embedded glyph by the lowest character that reaches it, then declares every
  word space a tab: copied or extracted text reads "Grand\tTotal".
- TrueType instructions are dropped. Documents are drawn unhinted at any size, yet embedding a glyph
  in a PDF runs its hinting program; without programs that costs nothing. maxp.maxSizeOfInstructions
  stays above zero, or FreeType would treat the font as unhinted and run its auto-hinter instead.

A font without TrueType outlines (Inter's CFF, used on screen only, never in a document) is copied as
it is.
"""
import shutil
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

TAB = 0x09
SPACE = 0x20
TAB_GLYPH = "uni0009"


def give_tab_its_own_glyph(font):
    cmap = font.getBestCmap()
    space = cmap.get(SPACE)
    if space is None or (TAB in cmap and cmap[TAB] != space):
        return
    order = font.getGlyphOrder()
    if TAB_GLYPH not in order:
        font.setGlyphOrder(order + [TAB_GLYPH])
        font["hmtx"].metrics[TAB_GLYPH] = font["hmtx"].metrics[space]
        font["glyf"].glyphs[TAB_GLYPH] = Glyph()
        font["glyf"].glyphOrder = font.getGlyphOrder()
        if "post" in font and hasattr(font["post"], "extraNames"):
            font["post"].extraNames.append(TAB_GLYPH)
        font["maxp"].numGlyphs = len(font.getGlyphOrder())
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[TAB] = TAB_GLYPH


def drop_instructions(font):
    largest = font["maxp"].maxSizeOfInstructions
    for tag in ("fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"):
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for name in glyf.keys():
        glyph = glyf[name]
        if hasattr(glyph, "program"):
            glyph.program.fromBytecode(b"")
    font["maxp"].maxSizeOfInstructions = max(1, largest)


def rename_family(font, prefix):
    family = font["name"].getDebugName(1)
    for record in font["name"].names:
        text = record.toUnicode()
        if record.nameID in (1, 3, 4, 16, 21) and family in text:
            record.string = text.replace(family, prefix + " " + family)
        elif record.nameID == 6:
            record.string = prefix + text


def main(source, destination, prefix=None):
    font = TTFont(source)
    if "glyf" not in font:
        shutil.copyfile(source, destination)
        return
    give_tab_its_own_glyph(font)
    drop_instructions(font)
    if prefix:
        rename_family(font, prefix)
    font.save(destination)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: prepare_font.py <source> <destination> [<family prefix>]")
    main(*sys.argv[1:])
