#!/usr/bin/env python3
"""Writes the font files of the font tests next to this script.

narrow.bdf is a bitmap strike (no outlines), Halvorine Narrow: 6 x 13 cells, ascent 11,
descent 2; 'A' fills its whole cell and 'B' is a frame around it.

Each .ttf file is the printable ASCII of DejaVu Sans Mono (hinting instructions left out,
no layout tables) under a family name of its own, with one kind of damage:

  whole.ttf    Halvorine Mini: no damage, the yardstick of the others
  cut.ttf      Halvorine Cut: the file ends halfway through the glyph table
  space.ttf    Halvorine Space: the space glyph claims 60,001 points and holds none, so
               the face has no usable outline for the space and is drawn as a bitmap face
  broken.ttf   Halvorine Broken: 'A' and 'g' broken the same way
  tall.ttf     Halvorine Tall: the OS/2 ascent and descent say 1 unit each, so every
               glyph is thousands of pixels larger than the line
  advance.ttf  Halvorine Advance: ascent and descent as in tall.ttf and every advance
               65,535 units, past what 16 bits hold once scaled
  bbox.ttf     Halvorine Box: each glyph's points stretched 16,000 units out
  slow.ttf     Halvorine Slow: only the OS/2 Windows ascent edited, to 52,765 units, so
               the line is 26 ems and a font asked 10 pixels high gets an em of 1 pixel

Run: python3 make_faces.py [DejaVuSansMono.ttf]
"""
import os
import struct
import sys

SOURCE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
HERE = os.path.dirname(os.path.abspath(__file__))


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        out[tag.decode()] = data[offset:offset + length]
    return out


def cmap4(data):
    """Code to glyph of the (3, 1) format 4 subtable."""
    count = struct.unpack(">H", data[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", data[4 + 8 * i:12 + 8 * i])
        if platform == 3 and encoding == 1:
            break
    t = data[offset:]
    segs = struct.unpack(">H", t[6:8])[0] // 2
    ends = struct.unpack(">%dH" % segs, t[14:14 + 2 * segs])
    base = 16 + 2 * segs
    starts = struct.unpack(">%dH" % segs, t[base:base + 2 * segs])
    deltas = struct.unpack(">%dh" % segs, t[base + 2 * segs:base + 4 * segs])
    range_at = base + 4 * segs
    ranges = struct.unpack(">%dH" % segs, t[range_at:range_at + 2 * segs])
    out = {}
    for s in range(segs):
        for code in range(starts[s], ends[s] + 1):
            if code == 0xFFFF:
                continue
            if ranges[s] == 0:
                out[code] = (code + deltas[s]) & 0xFFFF
            else:
                at = range_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                g = struct.unpack(">H", t[at:at + 2])[0]
                out[code] = (g + deltas[s]) & 0xFFFF if g else 0
    return out


def strip_instructions(glyph):
    """A simple glyph without its hinting program (composites and empties as they are)."""
    if not glyph:
        return glyph
    contours = struct.unpack(">h", glyph[:2])[0]
    if contours < 0:
        return b""
    at = 10 + 2 * contours
    length = struct.unpack(">H", glyph[at:at + 2])[0]
    out = glyph[:at] + b"\0\0" + glyph[at + 2 + length:]
    return out + b"\0" * (-len(out) % 4)


def stretch(glyph):
    """A simple glyph whose first point's x is the largest and second's the smallest."""
    if not glyph:
        return glyph
    contours = struct.unpack(">h", glyph[:2])[0]
    points = struct.unpack(">H", glyph[10 + 2 * contours - 2:10 + 2 * contours])[0] + 1
    if points < 2:
        return glyph
    # Rewrite the flags as explicit (no repeats, 16-bit x and y) and the coordinates.
    at = 10 + 2 * contours
    at += 2 + struct.unpack(">H", glyph[at:at + 2])[0]
    flags = []
    while len(flags) < points:
        f = glyph[at]
        at += 1
        repeat = 1
        if f & 8:
            repeat += glyph[at]
            at += 1
        flags += [f] * repeat
    def read(short_bit, same_bit):
        nonlocal at
        values, v = [], 0
        for f in flags:
            if f & short_bit:
                d = glyph[at]
                at += 1
                v += d if f & same_bit else -d
            elif not f & same_bit:
                v += struct.unpack(">h", glyph[at:at + 2])[0]
                at += 2
            values.append(v)
        return values
    xs = read(2, 16)
    ys = read(4, 32)
    xs[0], xs[1] = 16000, -16000
    ys[0], ys[1] = 16000, -16000
    out = bytearray(glyph[:10 + 2 * contours]) + b"\0\0"
    out[2:10] = struct.pack(">hhhh", -16000, -16000, 16000, 16000)
    out += bytes(f & 1 for f in flags)
    prev = 0
    for v in xs:
        out += struct.pack(">h", v - prev)
        prev = v
    prev = 0
    for v in ys:
        out += struct.pack(">h", v - prev)
        prev = v
    out += b"\0" * (-len(out) % 4)
    return bytes(out)


def name_table(family):
    records = [(1, family), (2, "Book"), (4, family)]
    strings = b""
    entries = b""
    for name_id, text in records:
        raw = text.encode("utf-16-be")
        entries += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(raw), len(strings))
        strings += raw
    return struct.pack(">HHH", 0, len(records), 6 + len(entries)) + entries + strings


def font_file(t, order, cut_glyf=None):
    """The tables in order (glyf last), the directory sorted by tag; cut_glyf ends the
    file that many bytes into the glyph table."""
    count = len(t)
    head = struct.pack(">IHHHH", 0x00010000, count, 16, 0, 0)
    offset = 12 + 16 * count
    placed = {}
    body = b""
    for tag in order:
        placed[tag] = (offset + len(body), len(t[tag]))
        body += t[tag] + b"\0" * (-len(t[tag]) % 4)
    directory = b"".join(
        struct.pack(">4sIII", tag.encode(), 0, placed[tag][0], placed[tag][1]) for tag in sorted(t))
    data = head + directory + body
    if cut_glyf is not None:
        data = data[:placed["glyf"][0] + cut_glyf]
    return data


def build(source):
    t = tables(open(source, "rb").read())
    cmap = cmap4(t["cmap"])
    long_loca = struct.unpack(">h", t["head"][50:52])[0] == 1
    glyph_count = struct.unpack(">H", t["maxp"][4:6])[0]
    loca = (struct.unpack(">%dI" % (glyph_count + 1), t["loca"][:4 * (glyph_count + 1)]) if long_loca else
            [2 * v for v in struct.unpack(">%dH" % (glyph_count + 1), t["loca"][:2 * (glyph_count + 1)])])
    metric_count = struct.unpack(">H", t["hhea"][34:36])[0]

    def metric(g):
        g = min(g, metric_count - 1)
        return t["hmtx"][4 * g:4 * g + 4]

    codes = list(range(32, 127))
    old = [0] + [cmap.get(c, 0) for c in codes]
    glyphs = [strip_instructions(t["glyf"][loca[g]:loca[g + 1]]) for g in old]
    return t, codes, old, glyphs, metric


# A simple glyph record whose one contour ends at point 60,000, with no point data.
BROKEN = struct.pack(">hhhhhHH", 1, 0, 0, 100, 100, 60000, 0)


def assemble(t, codes, old, glyphs, metric, family, os2_ascent=None, advance=None, cut=False, broken=(),
             win_ascent=None):
    glyphs = [BROKEN if i and codes[i - 1] in broken else g for i, g in enumerate(glyphs)]
    n = len(glyphs)
    glyf = b"".join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    loca = struct.pack(">%dI" % (n + 1), *offsets)
    hmtx = b"".join(metric(g) if advance is None else struct.pack(">H", advance) + metric(g)[2:] for g in old)
    head = bytearray(t["head"])
    head[8:12] = b"\0\0\0\0"
    head[50:52] = struct.pack(">h", 1)
    hhea = bytearray(t["hhea"])
    hhea[34:36] = struct.pack(">H", n)
    if advance is not None:
        hhea[10:12] = struct.pack(">H", advance)
    maxp = bytearray(t["maxp"])
    maxp[4:6] = struct.pack(">H", n)
    os2 = bytearray(t["OS/2"])
    if os2_ascent is not None:
        os2[74:78] = struct.pack(">HH", os2_ascent, os2_ascent)
    if win_ascent is not None:
        os2[74:76] = struct.pack(">H", win_ascent)
    # One (3, 1) format 4 subtable: the codes in one segment, then the closing one.
    first, last = codes[0], codes[-1]
    table = (struct.pack(">HHHHHHH", 4, 32, 0, 4, 4, 1, 0) + struct.pack(">HH", last, 0xFFFF) + b"\0\0" +
             struct.pack(">HH", first, 0xFFFF) + struct.pack(">hh", 1 - first, 1) + struct.pack(">HH", 0, 0))
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + table
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 1, 0, 0, 0, 0)
    out = {"head": bytes(head), "hhea": bytes(hhea), "maxp": bytes(maxp), "OS/2": bytes(os2), "hmtx": hmtx,
           "cmap": cmap, "name": name_table(family), "post": post, "loca": loca, "glyf": glyf}
    order = ["head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "name", "post", "loca", "glyf"]
    return font_file(out, order, len(glyf) // 2 if cut else None)


def narrow_bdf():
    lines = ["STARTFONT 2.1", "FONT -halvorine-Halvorine Narrow-Medium-R-Normal--13-120-75-75-C-60-ISO10646-1",
             "SIZE 13 75 75", "FONTBOUNDINGBOX 6 13 0 -2", "STARTPROPERTIES 10", 'FAMILY_NAME "Halvorine Narrow"',
             'WEIGHT_NAME "Medium"', 'SLANT "R"', 'SPACING "C"', "PIXEL_SIZE 13", "POINT_SIZE 120", "FONT_ASCENT 11",
             "FONT_DESCENT 2", 'CHARSET_REGISTRY "ISO10646"', 'CHARSET_ENCODING "1"', "ENDPROPERTIES", "CHARS 3"]
    frame = ["FC"] + ["84"] * 11 + ["FC"]
    for name, code, rows in (("space", 32, ["00"] * 13), ("A", 65, ["FC"] * 13), ("B", 66, frame)):
        lines += ["STARTCHAR " + name, "ENCODING %d" % code, "SWIDTH 500 0", "DWIDTH 6 0", "BBX 6 13 0 -2", "BITMAP"]
        lines += rows + ["ENDCHAR"]
    return "\n".join(lines + ["ENDFONT", ""]).encode()


def main():
    t, codes, old, glyphs, metric = build(SOURCE)
    stretched = [glyphs[0]] + [stretch(g) for g in glyphs[1:]]
    files = {
        "narrow.bdf": narrow_bdf(),
        "whole.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Mini"),
        "cut.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Cut", cut=True),
        "space.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Space", broken=(32,)),
        "broken.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Broken", broken=(65, 103)),
        "tall.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Tall", os2_ascent=1),
        "advance.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Advance", os2_ascent=1, advance=65535),
        "bbox.ttf": assemble(t, codes, old, stretched, metric, "Halvorine Box"),
        "slow.ttf": assemble(t, codes, old, glyphs, metric, "Halvorine Slow", win_ascent=52765),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
