#!/usr/bin/env python3
"""Sweeps the game shapes of shapes.py across their capacity bands on one or
more builds of the program, side by side, and prints a table.

For each shape the edge of the first build (the largest count that ends with
every value intact) is found by halving, coarse step first; then every count
from BELOW under that edge to ABOVE over it, in steps of STEP, runs on every
build. A row lists, per build, how many of the counts end intact and the
largest that does, and the counts that end intact on an earlier build but not
on the last one ("lost"; none is the aim).

  sweep.py [-j 3] [--step 100] [--below 1000] [--above 600] [--frames 40]
           [--shapes a,b,...] [--cache FILE] NAME=PROGRAM [NAME=PROGRAM ...]

With --cache, every result is kept in FILE (one a line: build name, shape,
count, frames, result) and read back in a later sweep, so a sweep of a new
build beside earlier ones runs only the new build's games.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

import shapes as corpus

INTACT = "every value intact"


def run_game(program, shape, n, frames):
    work = tempfile.mkdtemp(prefix="heap_band_")
    try:
        with open(os.path.join(work, "main.kvj"), "w") as f:
            f.write(corpus.game(shape, n, frames))
        env = dict(os.environ, HALVORINE_HEADLESS="1", HALVORINE_FRAMES=str(frames + 100))
        subprocess.run([program], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600)
        log = open(os.path.join(work, "kvlog.txt"), errors="replace").read()
        m = re.search(r"kept \d+ after \d+ frames: (.*)|ERROR[^\n]*", log)
        return m.group(1) if m and m.group(1) else (m.group(0).strip() if m else "no result")
    except subprocess.TimeoutExpired:
        return "timeout"
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-j", type=int, default=3)
    ap.add_argument("--step", type=int, default=100)
    ap.add_argument("--below", type=int, default=1000)
    ap.add_argument("--above", type=int, default=600)
    ap.add_argument("--frames", type=int, default=40)
    ap.add_argument("--shapes", default="")
    ap.add_argument("--cache", default="")
    ap.add_argument("builds", nargs="+")
    a = ap.parse_args(argv[1:])
    builds = [b.split("=", 1) for b in a.builds]
    chosen = [s for s in corpus.shapes() if not a.shapes or s["name"] in a.shapes.split(",")]
    pool = concurrent.futures.ThreadPoolExecutor(a.j)
    programs = dict(builds)
    cache = {}
    lock = threading.Lock()
    if a.cache and os.path.exists(a.cache):
        for line in open(a.cache):
            name, shape, n, frames, result = line.rstrip("\n").split("\t")
            cache[(name, shape, int(n), int(frames))] = result

    def result(name, shape, n):
        key = (name, shape["name"], n, a.frames)
        with lock:
            if key in cache:
                return cache[key]
        got = run_game(programs[name], shape, n, a.frames)
        with lock:
            cache[key] = got
            if a.cache:
                with open(a.cache, "a") as f:
                    f.write("\t".join([name, shape["name"], str(n), str(a.frames), got]) + "\n")
        return got

    def intact(name, shape, n):
        return result(name, shape, n) == INTACT

    def edge(shape):
        # Halving on the first build: the largest count found intact.
        first = builds[0][0]
        lo, hi = 0, corpus.guess_band(shape)
        while intact(first, shape, hi):
            lo, hi = hi, hi * 2
        while hi - lo > a.step:
            mid = (lo + hi) // 2 // a.step * a.step
            if mid <= lo:
                break
            if intact(first, shape, mid):
                lo = mid
            else:
                hi = mid
        return lo

    edges = dict(zip((s["name"] for s in chosen), pool.map(edge, chosen)))
    jobs = {}
    for s in chosen:
        e = edges[s["name"]]
        for n in range(max(a.step, e - a.below), e + a.above + 1, a.step):
            for name, program in builds:
                jobs[(s["name"], n, name)] = pool.submit(result, name, s, n)
    head = "| shape | counts | " + " | ".join("%s intact (largest)" % name for name, _ in builds) + " | lost |"
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    total_lost = 0
    for s in chosen:
        e = edges[s["name"]]
        counts = list(range(max(a.step, e - a.below), e + a.above + 1, a.step))
        cells = []
        ok = {}
        for name, _ in builds:
            ok[name] = [n for n in counts if jobs[(s["name"], n, name)].result() == INTACT]
            cells.append("%d (%s)" % (len(ok[name]), ok[name][-1] if ok[name] else "-"))
        last = builds[-1][0]
        lost = sorted({n for name, _ in builds[:-1] for n in ok[name]} - set(ok[last]))
        total_lost += len(lost)
        print("| %s | %d-%d | %s | %s |" % (s["name"], counts[0], counts[-1], " | ".join(cells),
                                            ", ".join(map(str, lost)) or "none"))
        sys.stdout.flush()
    print("\ncounts intact on an earlier build and not on %s: %d" % (builds[-1][0], total_lost))
    return 1 if total_lost else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
