#!/usr/bin/env python3
"""Builds a synthetic music library for the sync benchmark.

Projects of all six formats sit in nested artist/album folders, each with the clutter a real
library has: Logic packages with content, samples and audio folders, exported mixdowns and
backup folders full of project-named backups. Files are empty. The default, 20,000 projects,
makes about 250,000 files and folders.

    scripts/make-sync-tree.py ROOT [--projects N] [--seed S]
"""

import argparse
import os
import random
import sys
import time


def touch(path, mtime=None):
    with open(path, "wb"):
        pass
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def mkdirs(*paths):
    for path in paths:
        os.mkdir(path)


def ableton(album, name, mtime):
    folder = os.path.join(album, name + " Project")
    backup = os.path.join(folder, "Backup")
    recorded = os.path.join(folder, "Samples", "Recorded")
    info = os.path.join(folder, "Ableton Project Info")
    mkdirs(folder, backup, os.path.dirname(recorded), recorded, info)
    touch(os.path.join(folder, name + ".als"), mtime)
    touch(os.path.join(folder, name + " master.wav"))
    for i in range(2):
        touch(os.path.join(backup, f"{name} [2024-0{i + 1}-01 101010].als"))
    for i in range(3):
        touch(os.path.join(recorded, f"Audio {i + 1}.wav"))
    touch(os.path.join(info, "Project8_1.cfg"))


def logic(album, name, mtime):
    package = os.path.join(album, name + ".logicx")
    alternative = os.path.join(package, "Alternatives", "000")
    resources = os.path.join(package, "Resources")
    bounces = os.path.join(package, "Bounces")
    media = os.path.join(package, "Media")
    mkdirs(package, os.path.dirname(alternative), alternative, resources, bounces, media)
    touch(os.path.join(alternative, "ProjectData"))
    touch(os.path.join(alternative, "MetaData.plist"))
    touch(os.path.join(resources, "ProjectInformation.plist"))
    touch(os.path.join(bounces, name + ".wav"))
    for i in range(2):
        touch(os.path.join(media, f"Take {i + 1}.aif"))
    os.utime(package, (mtime, mtime))


def bitwig(album, name, mtime):
    folder = os.path.join(album, name)
    samples = os.path.join(folder, "samples")
    bounce = os.path.join(folder, "bounce")
    backups = os.path.join(folder, "auto-backups")
    mkdirs(folder, samples, bounce, backups)
    touch(os.path.join(folder, name + ".bwproject"), mtime)
    touch(os.path.join(folder, name + " [1].bwproject"))
    for i in range(3):
        touch(os.path.join(samples, f"sample {i + 1}.wav"))
    touch(os.path.join(bounce, name + ".wav"))
    for i in range(2):
        touch(os.path.join(backups, f"{name}-{i}.bwproject"))


def protools(album, name, mtime):
    folder = os.path.join(album, name)
    audio = os.path.join(folder, "Audio Files")
    backups = os.path.join(folder, "Session File Backups")
    bounced = os.path.join(folder, "Bounced Files")
    mkdirs(folder, audio, backups, bounced)
    touch(os.path.join(folder, name + ".ptx"), mtime)
    for i in range(5):
        touch(os.path.join(audio, f"Audio {i + 1}_01.wav"))
    for i in range(2):
        touch(os.path.join(backups, f"{name}.bak.00{i + 1}.ptx"))
    touch(os.path.join(bounced, name + " mix.wav"))


def cubase(album, name, mtime):
    folder = os.path.join(album, name)
    audio = os.path.join(folder, "Audio")
    backup = os.path.join(folder, "Backup")
    mixdown = os.path.join(folder, "Mixdown")
    mkdirs(folder, audio, backup, mixdown)
    touch(os.path.join(folder, name + ".cpr"), mtime)
    touch(os.path.join(folder, name + ".bak.cpr"))
    for i in range(4):
        touch(os.path.join(audio, f"Audio_0{i + 1}.wav"))
    for i in range(2):
        touch(os.path.join(backup, f"{name}-0{i + 1}.cpr"))
    touch(os.path.join(mixdown, name + ".wav"))


def fl_studio(album, name, mtime):
    folder = os.path.join(album, name)
    backup = os.path.join(folder, "Backup")
    audio = os.path.join(folder, "Audio")
    rendered = os.path.join(folder, "Rendered")
    mkdirs(folder, backup, audio, rendered)
    touch(os.path.join(folder, name + ".flp"), mtime)
    for i in range(2):
        touch(os.path.join(backup, f"{name} (overwritten at {i}h00).flp"))
    for i in range(3):
        touch(os.path.join(audio, f"Loop {i + 1}.wav"))
    touch(os.path.join(rendered, name + ".mp3"))


# Format makers with their share of the library.
FORMATS = [(ableton, 30), (logic, 25), (bitwig, 10), (protools, 15), (cubase, 10), (fl_studio, 10)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root", help="folder to create (must not exist or be empty)")
    parser.add_argument("--projects", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    if os.path.exists(args.root) and os.listdir(args.root):
        sys.exit(f"{args.root} is not empty")
    os.makedirs(args.root, exist_ok=True)
    rng = random.Random(args.seed)
    makers = [maker for maker, _ in FORMATS]
    weights = [weight for _, weight in FORMATS]
    now = time.time()
    per_album, albums_per_artist = 50, 10
    made = 0
    while made < args.projects:
        artist = os.path.join(args.root, f"Artist {made // (per_album * albums_per_artist) + 1:03d}")
        album = os.path.join(artist, f"Album {made // per_album % albums_per_artist + 1:02d}")
        os.makedirs(album, exist_ok=True)
        for _ in range(min(per_album, args.projects - made)):
            made += 1
            # The last project of every album has a name shared across the library, as sketches do.
            name = "Untitled" if made % per_album == 0 else f"Song {made:05d}"
            mtime = now - rng.uniform(0, 10 * 365 * 86400)
            rng.choices(makers, weights)[0](album, name, mtime)

    entries = sum(len(dirs) + len(files) for _, dirs, files in os.walk(args.root))
    print(f"projects={made} entries={entries}")


if __name__ == "__main__":
    main()
