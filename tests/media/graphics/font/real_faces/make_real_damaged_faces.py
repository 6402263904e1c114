"""Cuts three real damaged faces down to a few glyphs, their damage kept, under family
names of their own so that the tests find them and not an installed copy:

  codeline.otf  Halvorine Code Line: Courier Prime Code (OFL 1.1, Debian package
                fonts-courier-prime); its Windows descent reads 64,697 units over 2,048 per
                em (a descender of -839 written unsigned), a line of 32 ems over outlines
                1.3 ems tall
  logo.ttf      Halvorine Logo: POV-Ray Logo (AGPL 3.0 or later, Debian package
                fonts-povray); its Windows descent reads 65,535 units over 512 per em,
                and its one glyph (P) sits on the base line
  failing.ttf   Halvorine Failing: Ume Gothic S5 (UmeFont licence, free to use, change
                and pass on; Debian package fonts-horai-umefont); its hinting program
                stops on an invalid instruction, so no glyph loads, the space neither

Run: /usr/bin/python3 make_real_damaged_faces.py (needs fontTools and the three
packages)
"""
import os

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = "AgB|~ Wxyz0123"
SOURCES = [
    ("/usr/share/fonts/opentype/courier-prime/Courier Prime Code.otf", "codeline.otf", "Halvorine Code Line", TEXT),
    ("/usr/share/fonts/truetype/povray/povlogo.ttf", "logo.ttf", "Halvorine Logo", " P\uf020\uf050"),
    ("/usr/share/fonts/truetype/horai-umefont/ume-tgs5.ttf", "failing.ttf", "Halvorine Failing", TEXT + "\u3042"),
]


def cut(source, target, family, text):
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = [1, 2, 4, 6]
    options.notdef_outline = True
    # The damage is in the hinting program and the metrics: both stay as they are.
    options.hinting = True
    options.legacy_cmap = True
    options.symbol_cmap = True
    options.recalc_bounds = False
    font = TTFont(source, recalcBBoxes=False)
    sub = subset.Subsetter(options)
    sub.populate(text=text)
    sub.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 4):
            record.string = family
        elif record.nameID == 6:
            record.string = family.replace(" ", "")
    font.save(os.path.join(HERE, target))


def main():
    for source, target, family, text in SOURCES:
        cut(source, target, family, text)


if __name__ == "__main__":
    main()
