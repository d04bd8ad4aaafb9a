#!/usr/bin/env python3
"""Writes gamedata/sounds/chime.wav: the program's own short sound, a 0.05 s
880 Hz tone (mono, 16-bit, 48 kHz) that fades out so it ends without a click.
Run from the repository root; the output is committed."""
import math
import struct

RATE, SECONDS, PITCH = 48000, 0.05, 880.0
frames = int(RATE * SECONDS)
samples = b"".join(
    struct.pack("<h", round(12000 * (1 - i / frames) * math.sin(2 * math.pi * PITCH * i / RATE)))
    for i in range(frames))
header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack(
    "<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", len(samples))
with open("gamedata/sounds/chime.wav", "wb") as out:
    out.write(header + samples)
