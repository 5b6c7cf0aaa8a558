#!/usr/bin/env python3
"""Generates an evaluation corpus for tempo and key estimation, reproducible from a seed.

Usage: scripts/make-eval-corpus.py OUT_DIR [--seed N] [--count N] [--jobs N] [--force]
                                   [--soundfont PATH] [--two-chords-per-bar]

Every clip is a piece composed here from the seed (a chord progression that establishes its key,
a bass line, an accompaniment figure, a melody built on the scale and the chords, and optionally a
drum kit), written as a Standard MIDI file, rendered by FluidSynth with a General MIDI soundfont and
encoded like the development clips: 16-bit mono .wav/.aiff/.flac of 40.5-46 s, stereo .mp3
(128 kb/s) and .m4a (AAC 112 kb/s) of 40-90 s, all 44.1 kHz, peak-normalised to a level between
-1 and -12 dBFS with a 1.5 s fade-out. OUT_DIR/truth.csv lists `file,bpm,key` (the tempo the
synthesiser played, counted in quarter notes for x/4 and dotted quarters for 6/8 and 12/8; the key
as "<tonic> Maj|Min" with flat names) and, after these, how each clip was made.

Clip i depends only on the seed and i, so a larger --count extends a corpus without changing the
clips it already had. Existing audio files are kept unless --force is given.

--two-chords-per-bar makes a different set, for the case where drums and chords alone cannot tell
a slow backbeat from a half-time feel at twice its tempo: slow 4/4 (60-95 BPM, straight or swing)
with drums, whose chords change every two beats, labelled at the quarter note.

Needs Python 3 (standard library only) and the Debian packages fluidsynth, fluid-soundfont-gm and
ffmpeg.
"""
import argparse
import array
import concurrent.futures
import csv
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

KEY_NAMES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]
DEFAULT_SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
PPQ = 480
EIGHTH = PPQ // 2

MAJOR_SCALE = [0, 2, 4, 5, 7, 9, 11]
NATURAL_MINOR = [0, 2, 3, 5, 7, 8, 10]

# Progressions as scale degrees (0 = tonic). Minor progressions raise the seventh on the
# dominant (harmonic minor), which is what tells a minor key from its relative major.
MAJOR_PROGRESSIONS = [
    [0, 3, 4, 0],
    [0, 5, 3, 4],
    [0, 4, 5, 3],
    [1, 4, 0, 0],
    [0, 3, 0, 4],
    [0, 1, 4, 0, 5, 3, 4, 0],
    [0, 2, 3, 4],
]
MINOR_PROGRESSIONS = [
    [0, 3, 4, 0],
    [0, 5, 2, 6],
    [0, 3, 6, 2, 5, 1, 4, 0],
    [0, 5, 3, 4],
    [0, 6, 5, 4],
    [0, 3, 0, 4],
]

# (name, melody, chords, bass) as General MIDI programs, numbered from 0.
INSTRUMENT_SETS = [
    ("piano", 0, 0, 32),
    ("jazz band", 65, 4, 33),
    ("strings", 40, 48, 43),
    ("guitar and flute", 73, 24, 32),
    ("organ and trumpet", 56, 16, 34),
    ("woodwinds and harp", 71, 46, 70),
    ("synth", 80, 89, 38),
    ("mallets", 11, 25, 35),
    ("accordion", 21, 0, 32),
    ("choir and oboe", 68, 52, 42),
]

# Metre: (name, beats per bar, ticks per beat, eighths per beat, drum feel).
FEELS = [
    ("4/4", 4, PPQ, 2, "straight", 0.28),
    ("3/4", 3, PPQ, 2, "straight", 0.18),
    ("6/8", 2, PPQ * 3 // 2, 3, "straight", 0.16),
    ("12/8", 4, PPQ * 3 // 2, 3, "straight", 0.10),
    ("4/4", 4, PPQ, 2, "swing", 0.14),
    ("4/4", 4, PPQ, 2, "half-time", 0.14),
]

# The --two-chords-per-bar set: slow backbeats only.
SLOW_BACKBEAT_FEELS = [("4/4", 4, PPQ, 2, "straight", 0.7), ("4/4", 4, PPQ, 2, "swing", 0.3)]
SLOW_BACKBEAT_TEMPI = [((60, 95), 1.0)]

# Tempo bands (beats per minute, weight): the ends, where the octave choice is hardest,
# get more clips.
TEMPO_BANDS = [((60, 75), 0.25), ((76, 100), 0.15), ((101, 130), 0.18), ((131, 159), 0.15),
               ((160, 180), 0.27)]
FORMATS = [("wav", 0.05), ("aiff", 0.05), ("flac", 0.2), ("mp3", 0.35), ("m4a", 0.35)]

KICK, SNARE, CLOSED_HAT, RIDE, SIDE_STICK = 36, 38, 42, 51, 37


def weighted(rng, pairs):
    return rng.choices([p[0] for p in pairs], weights=[p[1] for p in pairs])[0]


class Track:
    """Notes of one piece as (tick, channel, pitch, velocity, length)."""

    def __init__(self):
        self.notes = []

    def add(self, tick, channel, pitch, velocity, length):
        pitch = max(0, min(127, pitch))
        velocity = max(1, min(127, velocity))
        self.notes.append((int(tick), channel, pitch, velocity, max(1, int(length))))


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def midi_bytes(track, quarter_bpm, metre, programs):
    """A format 0 Standard MIDI file of the piece."""
    events = []  # (tick, order, bytes): note-offs sort before note-ons at the same tick
    numerator, denominator_power = {"4/4": (4, 2), "3/4": (3, 2), "6/8": (6, 3),
                                    "12/8": (12, 3)}[metre]
    tempo = round(60_000_000 / quarter_bpm)
    events.append((0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")))
    events.append((0, 0, bytes([0xFF, 0x58, 4, numerator, denominator_power, 24, 8])))
    for channel, program in programs.items():
        events.append((0, 1, bytes([0xC0 | channel, program])))
    for tick, channel, pitch, velocity, length in track.notes:
        events.append((tick, 3, bytes([0x90 | channel, pitch, velocity])))
        events.append((tick + length, 2, bytes([0x80 | channel, pitch, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    body = bytearray()
    last = 0
    for tick, _, data in events:
        body += var_len(tick - last) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ)
    return header + b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def chord_pitches(tonic, minor, degree):
    """Root-position triad (pitch classes relative to C) on a scale degree of the key."""
    scale = NATURAL_MINOR if minor else MAJOR_SCALE
    pcs = [scale[(degree + k) % 7] + (12 if degree + k >= 7 else 0) for k in (0, 2, 4)]
    if minor and degree == 4:
        pcs[1] += 1  # major dominant: the raised leading tone
    return [tonic + p for p in pcs]


def melody_scale(tonic, minor, degree):
    scale = list(NATURAL_MINOR if minor else MAJOR_SCALE)
    if minor and degree == 4:
        scale[6] = 11
    return [(tonic + s) % 12 for s in scale]


def nearest(pitch, pitch_classes):
    for delta in range(0, 12):
        for cand in (pitch - delta, pitch + delta):
            if cand % 12 in pitch_classes:
                return cand
    return pitch


def compose(rng, piece):
    """The notes of one piece, long enough for piece['seconds'] plus a bar."""
    metre, beats, beat_ticks, sub = piece["metre"], piece["beats"], piece["beat_ticks"], piece["sub"]
    feel, tonic, minor = piece["feel"], piece["tonic"], piece["minor"]
    bar_ticks = beats * beat_ticks
    seconds_per_bar = beats * 60.0 / piece["bpm"]
    bars = int(piece["seconds"] / seconds_per_bar) + 2
    progression = rng.choice(MINOR_PROGRESSIONS if minor else MAJOR_PROGRESSIONS)
    bars_per_chord = 2 if piece["bpm"] >= 150 and beats <= 3 and rng.random() < 0.6 else 1
    swing = feel == "swing"
    track = Track()
    base = 48 + (tonic if tonic < 6 else tonic - 12)  # chord register around the tonic
    accomp = rng.choice(["block", "arpeggio", "sustain", "offbeat"])
    if beats == 3 and rng.random() < 0.5:
        accomp = "oom-pah"
    melody_pitch = base + 24
    melody_rhythms = {
        2: [[2, 2, 2], [4, 2], [1, 1, 1, 1, 2], [2, 1, 1, 2], [6]],
        3: [[3, 3], [2, 1, 3], [3, 1, 1, 1], [1, 1, 1, 3], [6]],
    }

    def eighth_tick(bar_start, index):
        """Start of the index-th eighth in the bar, swung for a swing feel."""
        beat, part = divmod(index, sub)
        offset = part * EIGHTH
        if swing and part == 1:
            offset = beat_ticks * 2 // 3
        return bar_start + beat * beat_ticks + offset

    def voicing(chord):
        return sorted(nearest(base + 6, [c % 12]) for c in chord)

    def bass_root(chord):
        root = 36 + (chord[0] % 12)
        return root - 12 if root > 45 else root

    for bar in range(bars):
        start = bar * bar_ticks
        degree = progression[(bar // bars_per_chord) % len(progression)]
        # With two chords to the bar, the second half bar has a chord of its own; the bass and a
        # block chord on each beat follow it, and the melody's beats land on its chord tones.
        halves = None
        if piece.get("chords_per_bar", 1) == 2:
            degree = progression[(2 * bar) % len(progression)]
            halves = [chord_pitches(tonic, minor, progression[(2 * bar + h) % len(progression)])
                      for h in range(2)]
        chord = halves[0] if halves else chord_pitches(tonic, minor, degree)
        vel = rng.randint(78, 92)
        if halves:
            for h, half_chord in enumerate(halves):
                half_start = start + h * 2 * beat_ticks
                track.add(half_start, 1, bass_root(half_chord), 90, 2 * beat_ticks - 20)
                for b in range(2):
                    for p in voicing(half_chord):
                        track.add(half_start + b * beat_ticks, 2, p, 70 if b == 0 else 62,
                                  beat_ticks * 3 // 4)
        else:
            voiced = voicing(chord)
            root = bass_root(chord)
            fifth = root + 7
            # Bass: the root on the first beat, the fifth on the middle beat.
            track.add(start, 1, root, vel + 8, beat_ticks * (2 if beats == 4 else 1) - 20)
            if beats == 4:
                track.add(start + 2 * beat_ticks, 1, rng.choice([root, fifth]), vel,
                          2 * beat_ticks - 20)
            elif beats == 3:
                track.add(start + beat_ticks, 1, fifth, vel - 10, beat_ticks - 20)
                track.add(start + 2 * beat_ticks, 1, fifth, vel - 10, beat_ticks - 20)
            else:
                track.add(start + beat_ticks, 1, fifth, vel - 4, beat_ticks - 20)
            # Accompaniment on channel 2.
            if accomp == "sustain":
                for p in voiced:
                    track.add(start, 2, p, vel - 18, bar_ticks - 10)
            elif accomp == "arpeggio":
                pattern = voiced + [voiced[1]]
                for k in range(beats * sub):
                    p = pattern[k % len(pattern)] if k % 4 != 3 else voiced[1]
                    track.add(eighth_tick(start, k), 2, p, vel - 14, EIGHTH - 10)
            elif accomp == "oom-pah":
                for b in (1, 2):
                    for p in voiced:
                        track.add(start + b * beat_ticks, 2, p, vel - 16, beat_ticks // 2)
            elif accomp == "offbeat" and sub == 2:
                for b in range(beats):
                    for p in voiced:
                        track.add(eighth_tick(start, b * 2 + 1), 2, p, vel - 16, EIGHTH - 20)
            else:
                for b in range(beats):
                    for p in voiced:
                        track.add(start + b * beat_ticks, 2, p, vel - (10 if b == 0 else 18),
                                  beat_ticks * 3 // 4)
        # Melody on channel 0: chord tones on the beat, scale steps between, the tonic to close
        # every fourth bar.
        scale = melody_scale(tonic, minor, degree)
        chord_pcs = [c % 12 for c in chord]
        rhythm = []
        for _ in range(beats):
            rhythm += rng.choice(melody_rhythms[sub])[:]
        # Trim the beat patterns (which may hold 2 beats' worth) to the bar.
        units, position = [], 0
        total = beats * sub
        for r in rhythm:
            if position >= total:
                break
            r = min(r, total - position)
            units.append((position, r))
            position += r
        closing = bar % 4 == 3
        for n, (pos, length) in enumerate(units):
            on_beat = pos % sub == 0
            sounding = chord_pcs if halves is None else [c % 12 for c in halves[pos >= 2 * sub]]
            if closing and n == len(units) - 1:
                target = [tonic % 12] if degree == 0 else sounding
                melody_pitch = nearest(melody_pitch, target)
            elif on_beat:
                melody_pitch = nearest(melody_pitch + rng.choice([-4, -2, 0, 2, 4]), sounding)
            else:
                step = rng.choice([-2, -1, 1, 2])
                melody_pitch = nearest(melody_pitch + step, scale)
            while melody_pitch < base + 17:
                melody_pitch += 12
            while melody_pitch > base + 36:
                melody_pitch -= 12
            if rng.random() < 0.08 and n > 0:
                continue  # a rest
            t0 = eighth_tick(start, pos)
            t1 = eighth_tick(start, pos + length) if pos + length < total else start + bar_ticks
            track.add(t0, 0, melody_pitch, vel + rng.randint(-6, 6) + (6 if on_beat else 0),
                      (t1 - t0) * 9 // 10)
        if piece["drums"]:
            add_drums(rng, track, piece, start, eighth_tick)
    return track


def add_drums(rng, track, piece, start, eighth_tick):
    beats, sub, feel, beat_ticks = piece["beats"], piece["sub"], piece["feel"], piece["beat_ticks"]
    ch = 9
    hat = piece["hat"]
    for k in range(beats * sub):
        accent = 16 if k % sub == 0 else 0
        if hat == "sixteenths" and sub == 2:
            t = eighth_tick(start, k)
            track.add(t, ch, CLOSED_HAT, 60 + accent, 60)
            track.add(t + EIGHTH // 2, ch, CLOSED_HAT, 48, 60)
        elif hat == "quarters" and k % sub:
            continue
        else:
            track.add(eighth_tick(start, k), ch, RIDE if feel == "swing" else CLOSED_HAT,
                      62 + accent, 60)
    if feel == "half-time":
        track.add(start, ch, KICK, 100, 100)
        track.add(start + 2 * beat_ticks, ch, SNARE, 100, 100)
        if rng.random() < 0.5:
            track.add(start + 3 * beat_ticks + EIGHTH, ch, KICK, 80, 100)
    elif beats == 3:
        track.add(start, ch, KICK, 100, 100)
        track.add(start + beat_ticks, ch, SNARE, 84, 100)
        track.add(start + 2 * beat_ticks, ch, SNARE, 84, 100)
    elif sub == 3:  # 6/8 and 12/8: kick on the odd beats, snare on the even ones
        for b in range(beats):
            track.add(start + b * beat_ticks, ch, KICK if b % 2 == 0 else SNARE, 100, 100)
    else:
        for b in range(beats):
            track.add(start + b * beat_ticks, ch, KICK if b % 2 == 0 else SNARE, 100, 100)
        if feel == "swing":
            track.add(start + 3 * beat_ticks, ch, SIDE_STICK, 60, 60)


def plan(seed, count, two_chords_per_bar=False):
    """What each clip will be: one dictionary per clip, from the seed alone."""
    feels = SLOW_BACKBEAT_FEELS if two_chords_per_bar else FEELS
    tempi = SLOW_BACKBEAT_TEMPI if two_chords_per_bar else TEMPO_BANDS
    key_order = list(range(24))
    random.Random(f"{seed}:keys").shuffle(key_order)
    pieces = []
    for i in range(count):
        rng = random.Random(f"{seed}:{i}")
        metre, beats, beat_ticks, sub, feel = weighted(
            rng, [((f[0], f[1], f[2], f[3], f[4]), f[5]) for f in feels])
        low, high = weighted(rng, tempi)
        if sub == 3:
            high = min(high, 140)  # dotted-quarter beats: keep the eighths playable
            low = min(low, high - 15)
        bpm = rng.randint(low, high)
        key = key_order[(i + (i // 24)) % 24]
        fmt = weighted(rng, FORMATS)
        lossless = fmt in ("wav", "aiff", "flac")
        seconds = round(rng.uniform(40.5, 46.0) if lossless else rng.uniform(40.0, 90.0), 1)
        drums = rng.random() < 0.7 or feel == "half-time" or two_chords_per_bar
        inst = rng.choice(INSTRUMENT_SETS)
        piece = {
            "index": i, "rng_seed": f"{seed}:{i}:notes", "metre": metre, "beats": beats,
            "beat_ticks": beat_ticks, "sub": sub, "feel": feel, "bpm": bpm, "tonic": key % 12,
            "minor": key >= 12, "format": fmt, "seconds": seconds, "drums": drums,
            "instruments": inst, "level_db": round(rng.uniform(-12.0, -1.0), 1),
            "chords_per_bar": 2 if two_chords_per_bar else 1,
            "hat": rng.choice(["eighths", "eighths", "sixteenths", "quarters"]),
            "file": f"clip_{i + 1:03d}.{fmt}",
        }
        pieces.append(piece)
    return pieces


def key_text(piece):
    return f"{KEY_NAMES[piece['tonic']]} {'Min' if piece['minor'] else 'Maj'}"


def wav_peak(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise RuntimeError(f"{path}: expected 16-bit samples from fluidsynth")
        peak = 1
        while True:
            frames = w.readframes(1 << 16)
            if not frames:
                break
            samples = array.array("h", frames)
            if sys.byteorder == "big":
                samples.byteswap()
            peak = max(peak, max(samples), -min(samples))
    return peak / 32768.0


ENCODERS = {
    "wav": ["-ac", "1", "-c:a", "pcm_s16le"],
    "aiff": ["-ac", "1", "-c:a", "pcm_s16be"],
    "flac": ["-ac", "1", "-c:a", "flac", "-sample_fmt", "s16"],
    "mp3": ["-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"],
    "m4a": ["-ac", "2", "-c:a", "aac", "-b:a", "112k"],
}


def render(piece, out_dir, soundfont, force):
    out_path = os.path.join(out_dir, piece["file"])
    if os.path.exists(out_path) and not force:
        return piece["file"], "kept"
    rng = random.Random(piece["rng_seed"])
    track = compose(rng, piece)
    quarter_bpm = piece["bpm"] * (1.5 if piece["sub"] == 3 else 1.0)
    programs = {0: piece["instruments"][1], 1: piece["instruments"][3], 2: piece["instruments"][2]}
    with tempfile.TemporaryDirectory(prefix="evalcorpus-") as tmp:
        mid = os.path.join(tmp, "piece.mid")
        raw = os.path.join(tmp, "piece.wav")
        with open(mid, "wb") as f:
            f.write(midi_bytes(track, quarter_bpm, piece["metre"], programs))
        subprocess.run(["fluidsynth", "-ni", "-q", "-F", raw, "-r", "44100", "-R", "1", "-C", "1",
                        soundfont, mid], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        peak = wav_peak(raw)
        gain_db = piece["level_db"] - 20.0 * math.log10(peak)
        seconds = piece["seconds"]
        filters = f"volume={gain_db:.2f}dB,afade=t=out:st={seconds - 1.5:.2f}:d=1.5"
        partial = out_path + ".part." + piece["format"]
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", raw, "-t", f"{seconds}",
                        "-af", filters, "-ar", "44100", *ENCODERS[piece["format"]],
                        "-map_metadata", "-1", partial], check=True)
        os.replace(partial, out_path)
    return piece["file"], "rendered"


def check_tools(soundfont):
    missing = []
    for tool, package in (("fluidsynth", "fluidsynth"), ("ffmpeg", "ffmpeg")):
        if shutil.which(tool) is None:
            missing.append(f"'{tool}' not found: install the Debian package {package}")
    if not os.path.isfile(soundfont):
        missing.append(f"soundfont {soundfont} not found: install the Debian package "
                       "fluid-soundfont-gm (or pass --soundfont)")
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--force", action="store_true", help="render clips that already exist")
    parser.add_argument("--soundfont", default=DEFAULT_SOUNDFONT)
    parser.add_argument("--two-chords-per-bar", action="store_true",
                        help="make the set of slow backbeats with two chords to the bar instead")
    args = parser.parse_args()
    problems = check_tools(args.soundfont)
    if problems:
        for p in problems:
            print(f"make-eval-corpus: {p}", file=sys.stderr)
        return 2
    os.makedirs(args.out_dir, exist_ok=True)
    pieces = plan(args.seed, args.count, args.two_chords_per_bar)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(render, s, args.out_dir, args.soundfont, args.force) for s in pieces]
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            name, what = future.result()
            print(f"[{done}/{len(pieces)}] {name} {what}", flush=True)
    with open(os.path.join(args.out_dir, "truth.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["file", "bpm", "key", "metre", "feel", "percussive", "instruments",
                         "seconds", "seed"])
        for s in pieces:
            writer.writerow([s["file"], s["bpm"], key_text(s), s["metre"], s["feel"],
                             int(s["drums"]), s["instruments"][0], s["seconds"],
                             f"{args.seed}:{s['index']}"])
    print(f"wrote {len(pieces)} clips and truth.csv to {args.out_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
