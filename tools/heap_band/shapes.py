#!/usr/bin/env python3
"""Game shapes near the heap's capacity, for the capacity-band sweep.

Each shape keeps N items of one kind (small objects of 2 to 16 members, texts,
arrays of 10 and 100 elements (their elements lie outside the heap), closures, generators, typed arrays, or a mix)
beside sets of owners of one kind (arrays, closures, suspended generators and
typed arrays, with or without texts in them, owner arrays of 10 to 1,000
elements), 40 random generators and 40 sprites; it throws objects away every
frame and makes half its owners again at some frames (disposing the sprites and
making the random generators again with them, in some shapes). The last line
of its log says whether every value is intact.

  shapes.py list                 the shapes, one a line: name and a first guess of its band
  shapes.py game NAME N [FRAMES] the game's main.kvj for N kept items
  shapes.py sample DIR NAME:N... the games of a sample of shapes for the heap's tests, in
                                 DIR as NAME.kvj with @N@ for the count, and DIR/counts.txt
"""
import itertools
import sys

# Kept items: the expression that makes item i, the check that item i is
# intact, and the bytes one item takes (a first guess of the band).
KEPT = {
    "obj2": ("{x: i, y: N - i}", "keep[i].x == i && keep[i].y == N - i", 150),
    "obj4": ("{a: i, b: i + 1, c: i + 2, d: N - i}", "keep[i].a == i && keep[i].d == N - i", 190),
    "obj8": ("{a: i, b: i, c: i, d: i, e: i, f: i, g: i, h: N - i}", "keep[i].a == i && keep[i].h == N - i", 270),
    "obj16": ("{a: i, b: i, c: i, d: i, e: i, f: i, g: i, h: i, j: i, k: i, l: i, m: i, n: i, o: i, p: i, q: N - i}",
              "keep[i].a == i && keep[i].q == N - i", 430),
    "text": ('"t" @ i', 'keep[i] == "t" @ i', 90),
    "longtext": ('"kept text number " @ i @ " of the band"', 'keep[i] == "kept text number " @ i @ " of the band"', 120),
    "arr10": ("filled(10, i)", "keep[i].length == 10 && keep[i][9] == i + 9", 400),
    "arr100": ("filled(100, i)", "keep[i].length == 100 && keep[i][99] == i + 99", 600),
    "pair": ("[i, {v: N - i}]", "keep[i][0] == i && keep[i][1].v == N - i", 250),
    "texts2": ('{s: "s" @ i, u: "u" @ (N - i)}', 'keep[i].s == "s" @ i && keep[i].u == "u" @ (N - i)', 230),
    "closure": ("closureOf(i, N - i)", "keep[i]() == i * 1000 + N - i", 190),
    "gen": ("heldGen(i)", "keep[i].next().value == i * 3", 420),
    "typed": ("typedOf(i)", "keep[i][0] == i && keep[i][15] == N - i", 250),
    "mixed": ('{x: i, s: "k" @ i}', 'keep[i].x == i && keep[i].s == "k" @ i', 200),
}

# Owners made at the start and half of them made again at the remake frames.
OWNERS = {
    "plain": """function makeSet(k, gen) {
  arrays[k] = [k, k + 1, {v: k}];
  closures[k] = closureOf(k, gen);
  var g = held(k); g.next(); gens[k] = g;
  var v = new Int32Array(new ArrayBuffer(64), 16); v[0] = k; v[15] = gen; views[k] = v;
  generation[k] = gen;
}
function setIntact(k) {
  var gen = generation[k];
  if (arrays[k].length != 3 || arrays[k][0] != k || arrays[k][2].v != k) return false;
  if (closures[k]() != k * 1000 + gen) return false;
  if (views[k][0] != k || views[k][15] != gen) return false;
  var g = gens[k].next();
  return !g.done && g.value == k * 3;
}""",
    "texts": """function makeSet(k, gen) {
  arrays[k] = [k, "t" @ k, {v: k, s: "o" @ k}];
  closures[k] = closureOf(k, gen);
  var g = textGen(k); g.next(); gens[k] = g;
  var v = new Int32Array(new ArrayBuffer(64), 16); v[0] = k; v[15] = gen; views[k] = v;
  generation[k] = gen;
}
function setIntact(k) {
  var gen = generation[k];
  if (arrays[k].length != 3 || arrays[k][1] != "t" @ k || arrays[k][2].s != "o" @ k) return false;
  if (closures[k]() != k * 1000 + gen) return false;
  if (views[k][0] != k || views[k][15] != gen) return false;
  var g = gens[k].next();
  return !g.done && g.value == "g" @ k;
}""",
}
for length in (10, 100, 1000):
    OWNERS["array%d" % length] = """function makeSet(k, gen) {
  arrays[k] = filled(%d, k);
  closures[k] = closureOf(k, gen);
  var g = held(k); g.next(); gens[k] = g;
  var v = new Int32Array(new ArrayBuffer(64), 16); v[0] = k; v[15] = gen; views[k] = v;
  generation[k] = gen;
}
function setIntact(k) {
  var gen = generation[k];
  if (arrays[k].length != %d || arrays[k][%d] != k + %d) return false;
  if (closures[k]() != k * 1000 + gen) return false;
  if (views[k][0] != k || views[k][15] != gen) return false;
  var g = gens[k].next();
  return !g.done && g.value == k * 3;
}""" % (length, length, length - 1, length - 1)

# Garbage thrown away each frame: the expression that makes one.
DISCARD = {"objects": "{a: i, b: r}", "texts": '"d" @ i', "arrays": "[i, r, i]"}

GAME = """// Shape @NAME@: @N@ kept items beside owners near the heap's capacity.
var N = @N@, SETS = @SETS@, FRAMES = @FRAMES@, THROWN = @THROWN@;
var layer = new Layer(), sheet = new Picture(16, 16);
var keep = [], arrays = new Array(SETS), closures = new Array(SETS), gens = new Array(SETS), views = new Array(SETS);
var randoms = new Array(40), sprites = new Array(40), generation = new Array(SETS), i, r, t;
var seed = new Int32Array(new ArrayBuffer(40), 10);
function *held(k) { var o = {k: k, w: k * 3}; yield o.k; yield o.w; }
function *textGen(k) { var o = {a: k, s: "g" @ k}; yield o.a; yield o.s; }
function *heldGen(k) { var o = {k: k, w: k * 3}; yield o.k; yield o.w; }
function closureOf(a, b) { return function () { return a * 1000 + b; }; }
function filled(n, k) { var a = new Array(n), j; for (j = 0; j < n; j++) a[j] = k + j; return a; }
function typedOf(k) { var v = new Int32Array(new ArrayBuffer(64), 16); v[0] = k; v[15] = N - k; return v; }
@OWNERS@
function makeToys(first) {
  var j;
  for (j = 0; j < 40; j++) {
    if (!first && @DISPOSE@) sprites[j].dispose();
    seed[0] = 1000 + j;
    if (first || @REMAKE_RANDOMS@) randoms[j] = new RandomGenerator(seed);
    if (first || @DISPOSE@) { sprites[j] = new Sprite(sheet, 0, 0, 4, 4, 2, 2); enlayer(sprites[j], layer); }
  }
}
for (i = 0; i < N; i++) keep.push(@MAKE@);
if (@GENS_KEPT@) for (i = 0; i < N; i++) keep[i].next();
for (i = 0; i < SETS; i++) makeSet(i, 0);
makeToys(true);
wait;
for (r = 0; r < FRAMES; r++) {
  for (i = 0; i < THROWN; i++) t = @DISCARD@;
  for (i = 0; i < 40; i++) { sprites[i].x = randoms[i].randomInt(0, 600); sprites[i].y = randoms[i].randomInt(0, 440); }
  if (@REMAKE@) { for (i = 0; i < SETS; i += 2) makeSet(i, r); makeToys(false); }
  wait;
}
var bad = 0;
for (i = 0; i < N; i++) if (!(@CHECK@)) bad++;
for (i = 0; i < SETS; i++) if (!setIntact(i)) bad++;
console.log("kept " @ N @ " after " @ FRAMES @ " frames: " @ (bad == 0 ? "every value intact" : bad @ " values lost"));
"""


def shapes():
    """The corpus: every kind of kept item with the plain owners, then the kinds
    crossed with the other owners, discard rates, remake frames and toys."""
    out = []
    owner_cycle = ["texts", "array10", "array100", "array1000", "plain"]
    discard_cycle = [("objects", 150000), ("objects", 60000), ("texts", 100000), ("arrays", 80000), ("objects", 300000)]
    remake_cycle = [(45, 70), (20, 60), (10, 30), (60, 75)]
    toy_cycle = [(False, False), (True, True), (True, False), (False, True)]
    for kept in KEPT:
        out.append(dict(kept=kept, owners="plain", discard="objects", thrown=150000, remake=(45, 70),
                        dispose=False, randoms=False, sets=2000))
    for n, (kept, k) in enumerate(itertools.product(KEPT, range(3))):
        owners = owner_cycle[(n + k) % len(owner_cycle)]
        discard, thrown = discard_cycle[(n * 2 + k) % len(discard_cycle)]
        remake = remake_cycle[(n + 2 * k) % len(remake_cycle)]
        dispose, randoms = toy_cycle[(n + k) % len(toy_cycle)]
        sets = 2000 if owners in ("plain", "texts", "array10") else (500 if owners == "array100" else 100)
        out.append(dict(kept=kept, owners=owners, discard=discard, thrown=thrown, remake=remake,
                        dispose=dispose, randoms=randoms, sets=sets))
    for s in out:
        s["name"] = "%s-%s-%s%d-r%d_%d%s%s-s%d" % (s["kept"], s["owners"], s["discard"][0], s["thrown"] // 1000,
                                                   s["remake"][0], s["remake"][1], "-d" if s["dispose"] else "",
                                                   "-g" if s["randoms"] else "", s["sets"])
    return out


def guess_band(s):
    """A first guess of the largest count that fits: the old space and a
    survivor half less what the owners take, over the bytes of one item."""
    owner_bytes = {"plain": 900, "texts": 1100, "array10": 1000, "array100": 1900, "array1000": 9000}[s["owners"]]
    room = 10_000_000 - s["sets"] * owner_bytes
    return max(1000, room // KEPT[s["kept"]][2])


# The frames of the sample games the heap's tests run.
SAMPLE_FRAMES = 30


def game(s, n, frames):
    make, check, _ = KEPT[s["kept"]]
    remake = " || ".join("r == %d" % (f * frames // 80) for f in s["remake"])
    text = GAME
    for key, value in {
        "@NAME@": s["name"], "@N@": str(n), "@SETS@": str(s["sets"]), "@FRAMES@": str(frames),
        "@THROWN@": str(s["thrown"]), "@OWNERS@": OWNERS[s["owners"]], "@MAKE@": make, "@CHECK@": check,
        "@DISCARD@": DISCARD[s["discard"]], "@REMAKE@": remake, "@DISPOSE@": "true" if s["dispose"] else "false",
        "@REMAKE_RANDOMS@": "true" if s["randoms"] else "false",
        "@GENS_KEPT@": "true" if s["kept"] == "gen" else "false",
    }.items():
        text = text.replace(key, value)
    return text


def main(argv):
    if len(argv) >= 2 and argv[1] == "list":
        for s in shapes():
            print(s["name"], guess_band(s))
        return 0
    if len(argv) >= 4 and argv[1] == "game":
        by_name = {s["name"]: s for s in shapes()}
        sys.stdout.write(game(by_name[argv[2]], int(argv[3]), int(argv[4]) if len(argv) > 4 else 80))
        return 0
    if len(argv) >= 4 and argv[1] == "sample":
        by_name = {s["name"]: s for s in shapes()}
        with open("%s/counts.txt" % argv[2], "w") as counts:
            for item in argv[3:]:
                name, n = item.split(":")
                with open("%s/%s.kvj" % (argv[2], name), "w") as f:
                    f.write(game(by_name[name], "@N@", SAMPLE_FRAMES))
                counts.write("%s %s\n" % (name, n))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
