#!/bin/sh
# Started by a shell the next line hands the file to Python; Python reads it
# as a string and goes on.
"exec" "python3" "$0" "$@"
DESCRIPTION = """Writes sample-image.png: a 480 x 320 RGB test card (four colour fields
over a grey ramp and a ring), with nothing but the standard library."""
import argparse
import struct
import zlib

WIDTH, HEIGHT = 480, 320
FIELDS = [(0xE0, 0x30, 0x30), (0x30, 0xA0, 0x40), (0x30, 0x50, 0xD0), (0xF0, 0xC0, 0x20)]


def pixel(x, y):
    dx, dy = x - WIDTH / 2, y - HEIGHT / 2
    if 90 ** 2 <= dx * dx + dy * dy <= 110 ** 2:
        return (0x20, 0x20, 0x20)
    if y >= HEIGHT - 60:
        grey = x * 255 // (WIDTH - 1)
        return (grey, grey, grey)
    return FIELDS[(x >= WIDTH // 2) + 2 * (y >= (HEIGHT - 60) // 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\0" + bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(prog="samples/make-sample-image.py", description=DESCRIPTION)
    parser.add_argument("output", nargs="?", default="sample-image.png",
                        help="the PNG file to write (default: sample-image.png)")
    main(parser.parse_args().output)
