#!/usr/bin/env python3
"""Scores tracknook-analyze on a folder of clips with a truth.csv (columns file, bpm, key).

Usage: scripts/eval-analysis.py FOLDER [--analyzer PATH] [--verbose] [--by COLUMN]

Prints tempo accuracy (within 4 %, and also counting double and half tempo), exact-key accuracy,
a weighted key score (exact 1, fifth 0.5, relative 0.3, parallel 0.2) and the median time per
clip as measured by the tool (wall clock), and the tool's CPU time per clip (user + system, process
start included), which a busy machine disturbs less. The misses are counted by kind (tempo:
double, half, 3/2, 2/3, other; key: fifth, relative, parallel, other), and --by COLUMN repeats the
tempo and key figures for each value of another truth.csv column (e.g. metre).
"""
import argparse
import collections
import csv
import os
import resource
import statistics
import subprocess
import sys

KEY_NAMES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]
TEMPO_TOLERANCE = 0.04


def parse_key(text):
    """(pitch class, is_major) of a key text such as "Bb Min", or None."""
    parts = text.split()
    if len(parts) != 2 or parts[0] not in KEY_NAMES or parts[1] not in ("Maj", "Min"):
        return None
    return KEY_NAMES.index(parts[0]), parts[1] == "Maj"


def key_score(estimate, truth):
    """1 for the exact key, 0.5 a fifth away (same mode), 0.3 relative, 0.2 parallel, else 0."""
    e, t = parse_key(estimate), parse_key(truth)
    if e is None or t is None:
        return 0.0
    if e == t:
        return 1.0
    (ep, emaj), (tp, tmaj) = e, t
    if emaj == tmaj and (ep - tp) % 12 in (5, 7):
        return 0.5
    if emaj != tmaj:
        # the relative minor lies 3 semitones below its major
        minor_of = (lambda major: (major - 3) % 12)
        if (tmaj and ep == minor_of(tp)) or (emaj and tp == minor_of(ep)):
            return 0.3
        if ep == tp:
            return 0.2
    return 0.0


def tempo_close(estimate, truth):
    return abs(estimate - truth) <= TEMPO_TOLERANCE * truth


def tempo_miss_kind(estimate, truth):
    """How a tempo outside the tolerance relates to the truth."""
    for factor, name in ((2.0, "double"), (0.5, "half"), (1.5, "3/2"), (2.0 / 3.0, "2/3")):
        if tempo_close(estimate, truth * factor):
            return name
    return "other"


def key_miss_kind(score):
    return {0.5: "fifth", 0.3: "relative", 0.2: "parallel"}.get(score, "other")


def count_text(counter):
    return ", ".join(f"{name} {count}" for name, count in counter.most_common()) or "none"


def unescape_field(text):
    """Undoes the tool's escaping of backslash, tab, newline and carriage return."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "n": "\n", "r": "\r"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def run_analyzer(analyzer, paths):
    """({path: (bpm text, key text, milliseconds)} from the tool's RESULT lines, CPU seconds)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run([analyzer] + paths, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, check=False).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    results = {}
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) == 5 and fields[0] == "RESULT":
            results[unescape_field(fields[1])] = (fields[2], fields[3], float(fields[4]))
    return results, cpu


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    build = os.path.join(here, "..", "build")
    candidates = [os.path.join(build, "tracknook-analyze"),
                  os.path.join(build, "tools", "tracknook-analyze")]
    parser.add_argument("--analyzer", help="the tracknook-analyze program (default: in build/)",
                        default=next((c for c in candidates if os.path.exists(c)), candidates[0]))
    parser.add_argument("--verbose", action="store_true", help="print one line per clip")
    parser.add_argument("--by", metavar="COLUMN",
                        help="also print the figures for each value of this truth.csv column")
    args = parser.parse_args()

    with open(os.path.join(args.folder, "truth.csv"), newline="", encoding="utf-8") as f:
        truth = list(csv.DictReader(f))
    if not truth:
        sys.exit("truth.csv lists no clips")
    paths = [os.path.join(args.folder, row["file"]) for row in truth]
    results, cpu_seconds = run_analyzer(args.analyzer, paths)

    tempo_hits = octave_hits = key_hits = 0
    weighted = 0.0
    times = []
    tempo_misses, key_misses = collections.Counter(), collections.Counter()
    groups = collections.defaultdict(lambda: [0, 0, 0, 0.0, 0])  # tempo, x2, key, weighted, n
    for row, path in zip(truth, paths):
        bpm_text, key, ms = results.get(path, ("Err", "Err", float("nan")))
        true_bpm = float(row["bpm"])
        try:
            bpm = float(bpm_text)
        except ValueError:
            bpm = float("nan")
        hit = tempo_close(bpm, true_bpm)
        octave = any(tempo_close(bpm * factor, true_bpm) for factor in (1.0, 2.0, 0.5))
        tempo_hits += hit
        octave_hits += octave
        score = key_score(key, row["key"])
        key_hits += score == 1.0
        weighted += score
        if not hit:
            tempo_misses[tempo_miss_kind(bpm, true_bpm)] += 1
        if score < 1.0:
            key_misses[key_miss_kind(score)] += 1
        if args.by:
            group = groups[row.get(args.by, "")]
            for i, value in enumerate((hit, octave, score == 1.0, score, 1)):
                group[i] += value
        if ms == ms:
            times.append(ms)
        if args.verbose:
            print(f"{row['file']}\t{bpm_text}\t{row['bpm']}\t{'ok' if hit else ('x2' if octave else '--')}"
                  f"\t{key}\t{row['key']}\t{score:.1f}\t{ms:.0f} ms")

    n = len(truth)
    print(f"clips: {n} (answered: {len(results)})")
    print(f"tempo within 4%: {100.0 * tempo_hits / n:.1f} %")
    print(f"tempo within 4% allowing x2 and /2: {100.0 * octave_hits / n:.1f} %")
    print(f"exact key: {100.0 * key_hits / n:.1f} %")
    print(f"weighted key score: {100.0 * weighted / n:.1f} %")
    print(f"tempo misses by kind: {count_text(tempo_misses)}")
    print(f"key misses by kind: {count_text(key_misses)}")
    for value in sorted(groups):
        t, o, k, w, m = groups[value]
        print(f"{args.by}={value}: clips {m}, tempo {100.0 * t / m:.1f} % (x2 /2 {100.0 * o / m:.1f} %)"
              f", exact key {100.0 * k / m:.1f} %, weighted key {100.0 * w / m:.1f} %")
    if times:
        print(f"median time per clip: {statistics.median(times):.0f} ms")
    print(f"CPU time per clip (mean, process start included): {1000.0 * cpu_seconds / n:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
