#!/usr/bin/env python3
"""Makes corrupt audio files for the isolated-analysis reliability run.

Valid files of every audio format the catalogue recognises (.wav, .aiff, .aif, .flac, .mp3,
.m4a, several codecs each) are made with ffmpeg, then each output file is a copy of one of them
truncated at a random point, with random byte runs overwritten, or both. The seed makes a run
repeatable.

    scripts/make-corrupt-audio.py OUT_DIR [COUNT] [--seed N]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

# (file name, ffmpeg output options): every extension, with more than one codec where common.
SOURCES = [
    ("pcm16.wav", ["-c:a", "pcm_s16le"]),
    ("float.wav", ["-c:a", "pcm_f32le"]),
    ("pcm24.aiff", ["-c:a", "pcm_s24be"]),
    ("pcm16.aif", ["-c:a", "pcm_s16be", "-f", "aiff"]),
    ("lossless.flac", ["-c:a", "flac"]),
    ("cbr.mp3", ["-c:a", "libmp3lame", "-b:a", "192k"]),
    ("vbr.mp3", ["-c:a", "libmp3lame", "-q:a", "4"]),
    ("aac.m4a", ["-c:a", "aac", "-b:a", "160k"]),
    ("alac.m4a", ["-c:a", "alac"]),
]

# Eight seconds of a 120 BPM click over a chord, in stereo at 44.1 kHz.
SIGNAL = (
    "aevalsrc=exprs='0.3*sin(2*PI*220*t)+0.2*sin(2*PI*277.18*t)+0.2*sin(2*PI*329.63*t)"
    "+0.5*sin(2*PI*1000*t)*exp(-40*mod(t,0.5))':s=44100:d=8:c=stereo"
)


def make_sources(folder):
    made = []
    for name, options in SOURCES:
        path = os.path.join(folder, name)
        command = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", SIGNAL] + options + [path]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            print(f"skipping {name}: {result.stderr.strip()}", file=sys.stderr)
            continue
        with open(path, "rb") as f:
            made.append((name, f.read()))
    return made


def corrupt(data, rng):
    """One corrupt copy of data and a word for what was done to it."""
    kind = rng.choice(["truncated", "overwritten", "both", "header-only"])
    out = bytearray(data)
    if kind in ("truncated", "both"):
        out = out[: rng.randrange(0, len(out))]
    if kind == "header-only":
        out = out[: rng.randrange(0, min(len(out), 256) + 1)]
    if kind in ("overwritten", "both") and out:
        for _ in range(rng.randint(1, 40)):
            start = rng.randrange(len(out))
            # Headers are where decoders trust the file most: hit the first kilobyte often.
            if rng.random() < 0.5:
                start = rng.randrange(min(len(out), 1024))
            run = rng.randint(1, 64)
            out[start : start + run] = bytes(rng.randrange(256) for _ in range(run))[
                : len(out) - start
            ]
    return bytes(out), kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("count", nargs="?", type=int, default=240)
    parser.add_argument("--seed", type=int, default=6)
    args = parser.parse_args()

    os.makedirs(args.out_dir, exist_ok=True)
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory() as folder:
        sources = make_sources(folder)
    if not sources:
        sys.exit("ffmpeg made no source file")
    for index in range(args.count):
        name, data = sources[index % len(sources)]
        damaged, kind = corrupt(data, rng)
        stem, extension = os.path.splitext(name)
        path = os.path.join(args.out_dir, f"corrupt-{index:04d}-{stem}-{kind}{extension}")
        with open(path, "wb") as f:
            f.write(damaged)
    print(f"{args.count} corrupt files from {len(sources)} formats in {args.out_dir}")


if __name__ == "__main__":
    main()
