#!/usr/bin/env python3
"""The MPEG audio sweep in both directions, beside an anchor build.

  mpeg_sweep.py make DIR
      DIR/audio: clean MPEG audio files (MPEG-1, 2 and 2.5, layers II and III, joined
      files) and their variants: bytes before the first frame (up to 1 MiB of text,
      spaces, zeros, junk or random bytes, APE and ID3v2 tags), junk, random bytes,
      zeros, tags or a cut frame between frames, an ID3v1 tag last. Each variant's name
      says which clean file it must decode to.
      DIR/other: files that are no MPEG audio: the first 3 MB of the 60 largest system
      libraries, executables, compressed archives, pictures, seeded random data with
      10-50 % 0xFF bytes, WAVE, Ogg, Opus and FLAC files.
  mpeg_sweep.py run DIR NAME=SWEEP ...
      Runs each sweep program (bench_mpeg_sweep of a build) over both corpora and prints,
      per corpus and build, how many files load whole (the clean file's samples), load
      different samples, or are refused on the codec path, the graph path and either,
      and how many files the two paths decode differently.
"""
import os
import random
import re
import struct
import subprocess
import sys

RATES = {3: (44100, 48000, 32000), 2: (22050, 24000, 16000), 0: (11025, 12000, 8000)}
BITRATES = {  # [mpeg1?][layer 1..3]
    True: {1: [32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
           2: [32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
           3: [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]},
    False: {1: [32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
            2: [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
            3: [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]},
}


def frame_length(h):
    if len(h) < 4 or h[0] != 0xFF or h[1] & 0xE0 != 0xE0:
        return 0
    version, layer = (h[1] >> 3) & 3, 4 - ((h[1] >> 1) & 3)
    bitrate, rate, padding = h[2] >> 4, (h[2] >> 2) & 3, (h[2] >> 1) & 1
    if version == 1 or layer == 4 or bitrate in (0, 15) or rate == 3:
        return 0
    kbps, hz = BITRATES[version == 3][layer][bitrate - 1], RATES[version][rate]
    if layer == 1:
        return (12000 * kbps // hz + padding) * 4
    if layer == 3 and version != 3:
        return 72000 * kbps // hz + padding
    return 144000 * kbps // hz + padding


def id3_bytes(f):
    if len(f) >= 10 and f[:3] == b"ID3":
        return 10 + (((f[6] * 128 + f[7]) * 128 + f[8]) * 128 + f[9])
    return 0


def frame_starts(f):
    at, starts = id3_bytes(f), []
    while at + 4 <= len(f):
        n = frame_length(f[at:at + 4])
        if n == 0 or at + n > len(f):
            break
        starts.append(at)
        at += n
    return starts + [at]


def text(n):
    t = b"Lorem ipsum dolor sit amet\n"
    return (t * (n // len(t) + 1))[:n]


def junk(n, seed, syncs=False):
    b = random.Random(seed).randbytes(n)
    return b if syncs else b.replace(b"\xff", b"\xfe")


def id3(body):
    size = bytes((body >> s) & 0x7F for s in (21, 14, 7, 0))
    title = b"TIT2\0\0\0\x0a\0\0\0A Title!!"
    return (b"ID3\3\0\0" + size + title).ljust(10 + max(body, len(title)), b"\0")


def ape(items_bytes, seed):
    """An APEv2 tag with a header, a text item and a binary item of `items_bytes`."""
    items = b""
    for key, value in ((b"Title", b"A Title"), (b"Cover Art (Front)", b"cover.jpg\0" + junk(items_bytes, seed, True))):
        items += struct.pack("<II", len(value), 0) + key + b"\0" + value
    head = lambda flags: b"APETAGEX" + struct.pack("<IIII", 2000, len(items) + 32, 2, flags) + b"\0" * 8
    return head(0xA0000000) + items + head(0x80000000)


def sh(cmd, cwd):
    subprocess.run(cmd, shell=True, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def variants(clean, seed):
    s = frame_starts(clean)
    frames = len(s) - 1
    head, body = clean[:s[0]], clean[s[0]:s[-1]]
    after = lambda n, ins: head + clean[s[0]:s[n]] + ins + clean[s[n]:s[-1]]
    mid = s[frames // 2]
    cut_rest = clean[mid + 40:s[frames // 2 + 1]]
    v = {
        "as-written": clean,
        "zeros300-first": b"\0" * 300 + clean,
        "text300-first": text(300) + clean,
        "junk300-first": junk(300, seed) + clean,
        "random300-first": junk(300, seed + 1, True) + clean,
        "cut-rest-first": cut_rest + body,
        "id3-first": id3(500) + body,
        "id3-padded-first": id3(3000) + body,
        "two-id3-first": id3(40) + id3(700) + body,
        "id3-then-zeros": id3(100) + b"\0" * 500 + body,
        "id3v1-last": clean + b"TAG" + text(125),
        "ape-last": clean + ape(3000, seed),
        "text300-first-zeros-after-2": text(300) + after(2, b"\0" * 1000),
    }
    for lead in (65536, 100000, 262144, 1 << 20):
        k = lead // 1024
        v["text%dk-first" % k] = text(lead) + clean
        v["spaces%dk-first" % k] = b" " * lead + clean
        v["zeros%dk-first" % k] = b"\0" * lead + clean
        v["junk%dk-first" % k] = junk(lead, seed + 2) + clean
        v["random%dk-first" % k] = junk(lead, seed + 3, True) + clean
        v["ape%dk-first" % k] = ape(lead, seed + 4) + body
        v["id3-%dk-first" % k] = id3(lead) + body
    for n in (1, 2, 3, 5, 20):
        if n >= frames:
            continue
        v["text400-after-%d" % n] = after(n, text(400))
        v["zeros1000-after-%d" % n] = after(n, b"\0" * 1000)
        v["junk300-after-%d" % n] = after(n, junk(300, seed + 10 + n))
        v["random300-after-%d" % n] = after(n, junk(300, seed + 30 + n, True))
        v["id3-after-%d" % n] = after(n, id3(600))
        for cut in (20, 60, 150):  # never a whole frame
            v["cut%d-after-%d" % (cut, n)] = after(n, clean[mid:mid + min(cut, (s[frames // 2 + 1] - mid) * 3 // 4)])
    v["junk-after-every-5th"] = head + b"".join(
        clean[s[i]:s[i + 1]] + (junk(100, seed + 50 + i) if i % 5 == 4 else b"") for i in range(frames))
    v["random-after-every-5th"] = head + b"".join(
        clean[s[i]:s[i + 1]] + (junk(100, seed + 50 + i, True) if i % 5 == 4 else b"") for i in range(frames))
    return v


def make_audio(out):
    work = os.path.join(out, "src")
    os.makedirs(work, exist_ok=True)
    sh("sox -R -n -r 44100 -c 2 -b 16 s.wav synth 1.5 sine 440 sine 660 vol 0.6", work)
    cleans = {
        "cbr": "lame --quiet -b 128 s.wav cbr.mp3",
        "vbr": "lame --quiet -V 2 s.wav vbr.mp3",
        "m22": "lame --quiet -b 64 -m m --resample 22.05 s.wav m22.mp3",
        "shine": "ffmpeg -v error -y -i s.wav -id3v2_version 0 -write_xing 0 -c:a libshine -b:a 128k shine.mp3",
        "mp2": "ffmpeg -v error -y -i s.wav -c:a mp2 -b:a 192k -f mp2 mp2.mp3",
        "m25-11k": "lame --quiet -b 32 --resample 11.025 s.wav m25-11k.mp3",
        "m25-8k": "lame --quiet -b 16 -m m --resample 8 s.wav m25-8k.mp3",
        "m25-12k": "lame --quiet -b 24 --resample 12 s.wav m25-12k.mp3",
        "m25-11k-vbr": "lame --quiet -V 5 --resample 11.025 s.wav m25-11k-vbr.mp3",
        "m16-mono": "lame --quiet -b 32 -m m --resample 16 s.wav m16-mono.mp3",
        "m48": "lame --quiet -b 192 --resample 48 s.wav m48.mp3",
        "m32": "lame --quiet -b 96 --resample 32 s.wav m32.mp3",
        "abr": "lame --quiet --abr 96 s.wav abr.mp3",
        "tagged": "lame --quiet -b 128 --add-id3v2 --tt Title --ta Artist s.wav tagged.mp3",
        "ffmpeg": "ffmpeg -v error -y -i s.wav -c:a libmp3lame -b:a 160k ffmpeg.mp3",
        "mp2-24k": "ffmpeg -v error -y -i s.wav -ar 24000 -ac 1 -c:a mp2 -b:a 64k -f mp2 mp2-24k.mp3",
        "mp2-48k": "ffmpeg -v error -y -i s.wav -ar 48000 -c:a mp2 -b:a 256k -f mp2 mp2-48k.mp3",
    }
    files = {}
    for name, cmd in cleans.items():
        sh(cmd, work)
        files[name] = open(os.path.join(work, name + ".mp3"), "rb").read()
    files["cbr+mp2"] = files["cbr"] + files["mp2"]
    files["cbr+m22"] = files["cbr"] + files["m22"]
    dest = os.path.join(out, "audio")
    os.makedirs(dest, exist_ok=True)
    count = 0
    for seed, (name, clean) in enumerate(sorted(files.items())):
        for vname, data in variants(clean, 100 * seed).items():
            with open(os.path.join(dest, "%s__%s.mp3" % (name, vname)), "wb") as f:
                f.write(data)
            count += 1
    print("audio: %d files" % count)


def head_of(path, limit):
    with open(path, "rb") as f:
        return f.read(limit)


def make_other(out):
    dest = os.path.join(out, "other")
    os.makedirs(dest, exist_ok=True)
    put = lambda name, data: open(os.path.join(dest, name), "wb").write(data)
    libs = []
    for root, _, names in os.walk("/usr/lib/x86_64-linux-gnu"):
        for n in names:
            p = os.path.join(root, n)
            if os.path.isfile(p) and not os.path.islink(p):
                libs.append((os.path.getsize(p), p))
    for i, (_, p) in enumerate(sorted(libs, reverse=True)[:60]):
        put("lib%02d-%s" % (i, os.path.basename(p)), head_of(p, 3 << 20))
    bins = sorted((os.path.getsize(os.path.join("/usr/bin", n)), n) for n in os.listdir("/usr/bin")
                  if os.path.isfile(os.path.join("/usr/bin", n)) and not os.path.islink(os.path.join("/usr/bin", n)))
    for _, n in bins[-40:] + bins[len(bins) // 2:len(bins) // 2 + 20]:
        put("bin-" + n, head_of(os.path.join("/usr/bin", n), 3 << 20))
    found = {".gz": [], ".xz": [], ".zip": [], ".png": [], ".jpg": [], ".jpeg": [], ".bz2": [], ".gif": [], ".ico": []}
    for root, _, names in os.walk("/usr/share"):
        for n in names:
            ext = os.path.splitext(n)[1].lower()
            p = os.path.join(root, n)
            if ext in found and os.path.isfile(p) and not os.path.islink(p) and os.path.getsize(p) > 2000:
                found[ext].append((os.path.getsize(p), p))
    for ext, items in found.items():
        for i, (_, p) in enumerate(sorted(items, reverse=True)[:30]):
            put("share%s-%02d-%s" % (ext, i, os.path.basename(p)), head_of(p, 3 << 20))
    for i, (_, p) in enumerate(sorted(libs, reverse=True)[60:70]):
        for tool, ext in (("xz -c", "xz"), ("bzip2 -c", "bz2"), ("zstd -q -c", "zst"), ("gzip -c", "gz")):
            try:
                packed = subprocess.run("head -c 3000000 '%s' | %s" % (p, tool), shell=True, capture_output=True,
                                        check=True).stdout
                put("packed-%02d.%s" % (i, ext), packed)
            except subprocess.CalledProcessError:
                pass
        zipped = os.path.join(dest, "packed-%02d.zip" % i)
        subprocess.run(["zip", "-q", "-j", zipped, p], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    g = random.Random(127)
    for i in range(40):
        share = 0.10 + 0.40 * i / 39
        n = g.choice((65536, 300000, 1 << 20))
        put("random-ff%02d-%d" % (round(share * 100), i),
            bytes(0xFF if g.random() < share else g.randrange(256) for _ in range(n)))
    work = os.path.join(out, "src")
    os.makedirs(work, exist_ok=True)
    sh("sox -R -n -r 44100 -c 2 -b 16 o.wav synth 2 sine 300 sine 500 vol 0.6", work)
    for name, cmd in {
        "wave16.wav": "cp o.wav wave16.wav",
        "wave8.wav": "sox o.wav -b 8 wave8.wav",
        "wave24.wav": "sox o.wav -b 24 wave24.wav",
        "float.wav": "sox o.wav -e floating-point -b 32 float.wav",
        "ulaw.wav": "sox o.wav -e u-law ulaw.wav",
        "adpcm.wav": "sox o.wav -e ima-adpcm adpcm.wav",
        "vorbis.ogg": "ffmpeg -v error -y -i o.wav -c:a libvorbis vorbis.ogg",
        "opus.opus": "ffmpeg -v error -y -i o.wav -c:a libopus opus.opus",
        "flac.flac": "ffmpeg -v error -y -i o.wav flac.flac",
        "oggflac.oga": "ffmpeg -v error -y -i o.wav -c:a flac oggflac.oga",
        "aiff.aiff": "sox o.wav aiff.aiff",
        "raw.pcm": "sox o.wav -t raw raw.pcm",
        "aac.m4a": "ffmpeg -v error -y -i o.wav -c:a aac aac.m4a",
        "adts.aac": "ffmpeg -v error -y -i o.wav -c:a aac -f adts adts.aac",
    }.items():
        try:
            sh(cmd, work)
            put("sound-" + name, open(os.path.join(work, name), "rb").read())
        except subprocess.CalledProcessError:
            pass
    print("other: %d files" % len(os.listdir(dest)))


def sweep(program, folder):
    names = sorted(os.listdir(folder))
    paths = "".join(os.path.join(folder, n) + "\n" for n in names)
    run = subprocess.run([program], input=paths, capture_output=True, text=True, check=True)
    result = {}
    for line in run.stdout.splitlines():
        path, codec, graph = line.split("\t")
        result[os.path.basename(path)] = (codec, graph)
    return result


def clean_of(name):
    return re.sub(r"__.*", "__as-written.mp3", name)


def table(builds, corpus, sweeps):
    print("\n%s corpus (%d files)" % (corpus, len(next(iter(sweeps.values())))))
    print("%-12s %-7s %8s %10s %8s" % ("build", "path", "whole", "different", "refused"))
    for b in builds:
        res = sweeps[b]
        for p, label in ((0, "codec"), (1, "graph"), (None, "either")):
            whole = diff = refused = 0
            for name, r in res.items():
                got = r[p] if p is not None else (r[0] if r[0] != "-" else r[1])
                if got == "-":
                    refused += 1
                    continue
                if corpus == "audio":
                    c = res.get(clean_of(name))
                    want = c[p] if p is not None and c[p] != "-" else (c[0] if c[0] != "-" else c[1])
                    if got == want:
                        whole += 1
                        continue
                diff += 1
            print("%-12s %-7s %8d %10d %8d" % (b, label, whole, diff, refused))
        mismatch = sum(1 for r in res.values() if r[0] != "-" and r[1] != "-" and r[0] != r[1])
        print("%-12s %-7s %s" % (b, "paths", "%d files decoded differently by the two paths" % mismatch))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "make":
        make_audio(sys.argv[2])
        make_other(sys.argv[2])
        return
    if len(sys.argv) >= 4 and sys.argv[1] == "run":
        builds = [a.split("=", 1) for a in sys.argv[3:]]
        for corpus in ("audio", "other"):
            folder = os.path.join(sys.argv[2], corpus)
            sweeps = {name: sweep(program, folder) for name, program in builds}
            table([n for n, _ in builds], corpus, sweeps)
            with open(os.path.join(sys.argv[2], corpus + ".tsv"), "w") as f:
                for name in sorted(next(iter(sweeps.values()))):
                    f.write(name + "\t" + "\t".join("\t".join(sweeps[b][name]) for b, _ in builds) + "\n")
        return
    print(__doc__)
    sys.exit(2)


if __name__ == "__main__":
    main()
