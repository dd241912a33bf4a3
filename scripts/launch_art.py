#!/usr/bin/env python3
"""Writes the launch images content/launch/Default.png (the 480 x 320 view) and Default-568h.png
(the 568 x 320 view): a graveyard at night, a headstone on the grass under the moon.

  scripts/launch_art.py [<content folder>]

A phone's launch image is kept upright for the phone held upright, so the splash view turns it a
quarter counter-clockwise for the landscape view the game runs in. The scene is drawn here as the
landscape view shows it and stored a quarter turn clockwise, 320 points wide: the top of the scene
is the stored image's right-hand edge, and the moon, at the scene's top right, its bottom right.
Edit the scene here and run it again rather than editing the PNG files.
"""

import os
import struct
import sys
import zlib

HEIGHT = 320
GROUND = 250            # the grass's top edge, in the scene's rows
SKY = [                 # bands from the top: (first row, colour); the sky darkens upwards
    (0, (16, 8, 48)),
    (64, (16, 16, 56)),
    (86, (24, 16, 56)),
    (128, (24, 16, 64)),
    (171, (32, 16, 64)),
    (192, (32, 24, 72)),
]
GRASS_EDGE = (40, 88, 48)
GRASS = (24, 56, 32)
MOON = (232, 228, 200)
STONE = (120, 124, 132)
CROSS = (64, 66, 74)

MOON_RADIUS = 28
STONE_WIDTH = 108
STONE_HEIGHT = 144


def scene(width):
    """The colour at a point of the scene as the landscape view shows it, width x HEIGHT."""
    moon_x, moon_y = width - 80.0, 64.0
    stone_left = (width - STONE_WIDTH) / 2.0
    stone_top = GROUND + 4 - STONE_HEIGHT
    arch_x, arch_y = width / 2.0, stone_top + STONE_WIDTH / 2.0
    cross_x, cross_y = width / 2.0, stone_top + 52.0

    def colour(x, y):
        if (x - moon_x) ** 2 + (y - moon_y) ** 2 <= MOON_RADIUS ** 2:
            return MOON
        in_stone = stone_left <= x < stone_left + STONE_WIDTH and (
            y >= arch_y or (x - arch_x) ** 2 + (y - arch_y) ** 2 <= (STONE_WIDTH / 2.0) ** 2)
        if in_stone and y < GROUND + 6:
            if (abs(x - cross_x) < 4 and cross_y - 26 <= y < cross_y + 30) or \
                    (abs(x - cross_x) < 18 and abs(y - cross_y) < 4):
                return CROSS
            return STONE
        if y >= GROUND + 4:
            return GRASS
        if y >= GROUND:
            return GRASS_EDGE
        band = SKY[0][1]
        for first, c in SKY:
            if y >= first:
                band = c
        return band

    return colour


def draw(width):
    """The scene's pixels, rows top first, each edge pixel the mean of 4 x 4 samples."""
    colour = scene(width)
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(width):
            corners = {colour(x + dx, y + dy) for dx in (0.0, 0.999) for dy in (0.0, 0.999)}
            if len(corners) == 1:
                row.append(corners.pop())
                continue
            samples = [colour(x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0) for i in range(4) for j in range(4)]
            row.append(tuple(round(sum(s[k] for s in samples) / 16.0) for k in range(3)))
        rows.append(row)
    return rows


def stored(rows):
    """The scene turned a quarter clockwise: its top row becomes the right-hand column."""
    height, width = len(rows), len(rows[0])
    return [[rows[height - 1 - x][y] for x in range(height)] for y in range(width)]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in (p[0], p[1], p[2], 255)) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    folder = os.path.join(content, "launch")
    for name, width in (("Default.png", 480), ("Default-568h.png", 568)):
        write_png(os.path.join(folder, name), stored(draw(width)))


if __name__ == "__main__":
    main()
