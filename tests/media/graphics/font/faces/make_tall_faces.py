"""Cuts two real faces whose line is several ems tall down to a few glyphs, under family
names of their own so that the tests find them and not an installed copy:

  naskh.ttf  Halvorine Naskh: Amiri Regular (Windows ascent and descent 4.17 ems)
  math.otf   Halvorine Math: Latin Modern Math (6.62 ems, the tallest line of any
             installed face)

and one damaged face:

  tinyem.ttf Halvorine Tiny Em: DejaVu Sans Mono with its head's units per em set to
             92 over outlines drawn on 2,048 (lines of 26 ems, characters 13 ems wide)

and writes tallbdf.bdf, Halvorine Tall Strike: narrow.bdf with only PIXEL_SIZE set to 1
and FONT_DESCENT to 100; its glyphs are whole; and nobits.bdf, Halvorine No Bits, a
strike whose one glyph (A) has a box but no BITMAP section.

Run: /usr/bin/python3 make_tall_faces.py (needs fontTools and the Debian packages
fonts-hosny-amiri and fonts-lmodern)
"""
import os
import re

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = "AgB|~ Wxyz0123" + "\u0627\u0644\u0639\u0631\u0628\u064a\u0629\u064e\u0651"
SOURCES = [
    ("/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf", "naskh.ttf", "Halvorine Naskh"),
    ("/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf", "math.otf", "Halvorine Math"),
]


def cut(source, target, family):
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = [1, 2, 4, 6]
    options.notdef_outline = True
    font = TTFont(source)
    sub = subset.Subsetter(options)
    sub.populate(text=TEXT)
    sub.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 4):
            record.string = family
        elif record.nameID == 6:
            record.string = family.replace(" ", "")
    font.save(os.path.join(HERE, target))


def tiny_em():
    font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = [1, 2, 4, 6]
    sub = subset.Subsetter(options)
    sub.populate(text=TEXT)
    sub.subset(font)
    font["head"].unitsPerEm = 92
    for record in font["name"].names:
        if record.nameID in (1, 4):
            record.string = "Halvorine Tiny Em"
        elif record.nameID == 6:
            record.string = "HalvorineTinyEm"
    font.save(os.path.join(HERE, "tinyem.ttf"))


def strike():
    with open(os.path.join(HERE, "narrow.bdf")) as f:
        text = f.read()
    text = re.sub(r"FAMILY_NAME \"[^\"]*\"", 'FAMILY_NAME "Halvorine Tall Strike"', text)
    text = re.sub(r"PIXEL_SIZE \d+", "PIXEL_SIZE 1", text)
    text = re.sub(r"FONT_DESCENT \d+", "FONT_DESCENT 100", text)
    with open(os.path.join(HERE, "tallbdf.bdf"), "w") as f:
        f.write(text)


NO_BITS = """STARTFONT 2.1
FONT -x-Tiny-Medium-R-Normal--13-120-75-75-C-60-ISO10646-1
SIZE 13 75 75
FONTBOUNDINGBOX 6 13 0 -2
STARTPROPERTIES 3
FAMILY_NAME "Halvorine No Bits"
FONT_ASCENT 11
FONT_DESCENT 2
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 6 0
BBX 6 13 0 -2
ENDCHAR
ENDFONT
"""


def main():
    for source, target, family in SOURCES:
        cut(source, target, family)
    tiny_em()
    strike()
    with open(os.path.join(HERE, "nobits.bdf"), "w") as f:
        f.write(NO_BITS)


if __name__ == "__main__":
    main()
