"""The one PNG writer of the scripts that draw the game data's pictures:
8-bit RGBA, rows from a function of (x, y), into gamedata/sprites/ (or the
folder ORVENA_SPRITE_FOLDER names, where a check compares what a script
draws now with the files it wrote)."""
import os
import struct
import zlib

OUT = os.environ.get("ORVENA_SPRITE_FOLDER") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "gamedata", "sprites")


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)
