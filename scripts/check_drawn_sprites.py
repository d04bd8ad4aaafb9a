#!/usr/bin/env python3
"""Runs every picture-drawing script (scripts/draw_*.py) into a fresh folder
and compares each file it writes, byte for byte, with the one of
gamedata/sprites/: a picture changed by hand, a script changed without
being run again, or a drawing that does not give the same bytes twice all
show here. Exits 1 naming the files that differ."""
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SPRITES = os.path.join(HERE, "..", "gamedata", "sprites")


def main():
    failures = []
    for script in sorted(glob.glob(os.path.join(HERE, "draw_*.py"))):
        name = os.path.basename(script)
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, ORVENA_SPRITE_FOLDER=folder)
            subprocess.run([sys.executable, script], check=True, env=env, cwd=HERE)
            written = sorted(os.listdir(folder))
            if not written:
                failures.append("%s wrote no picture" % name)
            for picture in written:
                with open(os.path.join(folder, picture), "rb") as f:
                    drawn = f.read()
                try:
                    with open(os.path.join(SPRITES, picture), "rb") as f:
                        kept = f.read()
                except FileNotFoundError:
                    failures.append("%s: %s is not in gamedata/sprites" % (name, picture))
                    continue
                if drawn != kept:
                    failures.append("%s: %s differs from gamedata/sprites (run the script again)" % (name, picture))
            print("%s: %d pictures" % (name, len(written)))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
