#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the six pieces of the image progress bar into resources/progress/.

Run it by hand after changing the artwork; the PNGs it writes are committed:

    python3 tools/make-progress-pieces/make_progress_pieces.py [OUTPUT_FOLDER]

Each piece is cut from one virtual bar (left cap, plain middle, right cap), so the pieces join
without a seam. The corners are anti-aliased by sampling each pixel on a 4 x 4 grid. Only the
standard library is used, and the output is byte-for-byte reproducible.
"""

import os
import struct
import sys
import zlib

HEIGHT = 17
CAP = 6
MIDDLE = 5
SAMPLES = 4

# The trough: a white rim, a blue-grey edge and a light blue-grey inside, shaded at the top.
TROUGH_RIM = (255, 255, 255)
TROUGH_EDGE = (163, 177, 194)
TROUGH_ROWS = {2: (203, 212, 222), 3: (214, 222, 230), 14: (235, 240, 245)}
TROUGH_CENTRE = (225, 232, 239)

# The fill: a dark green edge around a green body with a light band at the top; the top and
# bottom rows stay transparent so the trough's rim shows through.
FILL_EDGE = (40, 112, 4)
FILL_ROWS = {2: (158, 224, 104), 3: (128, 212, 66), 4: (98, 198, 32),
             12: (66, 168, 5), 13: (58, 150, 4), 14: (50, 134, 4)}
FILL_CENTRE = (73, 184, 6)


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Whether the point lies inside the rectangle [left, right) x [top, bottom) with round
    corners of the given radius."""
    if x < left or x >= right or y < top or y >= bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def trough_sample(x, y, width):
    if not inside_rounded(x, y, 0, 0, width, HEIGHT, 4):
        return None
    if not inside_rounded(x, y, 1, 1, width - 1, HEIGHT - 1, 3):
        return TROUGH_RIM
    if not inside_rounded(x, y, 2, 2, width - 2, HEIGHT - 2, 2):
        return TROUGH_EDGE
    return TROUGH_ROWS.get(int(y), TROUGH_CENTRE)


def fill_sample(x, y, width):
    if not inside_rounded(x, y, 0, 1, width, HEIGHT - 1, 3):
        return None
    if not inside_rounded(x, y, 1, 2, width - 1, HEIGHT - 2, 2):
        return FILL_EDGE
    return FILL_ROWS.get(int(y), FILL_CENTRE)


def render(sample, width):
    """RGBA rows of the virtual bar; each pixel averages SAMPLES x SAMPLES points."""
    rows = []
    for py in range(HEIGHT):
        row = []
        for px in range(width):
            red = green = blue = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES, width)
                    if colour is not None:
                        red += colour[0]
                        green += colour[1]
                        blue += colour[2]
                        covered += 1
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = round(255 * covered / SAMPLES ** 2)
                row.append((round(red / covered), round(green / covered),
                            round(blue / covered), alpha))
        rows.append(row)
    return rows


def cut(rows, first, count):
    return [row[first:first + count] for row in rows]


def png(rows):
    """An 8-bit RGBA PNG of the given rows."""
    width = len(rows[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(value for pixel in row for value in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.normpath(os.path.join(here, "..", "..", "resources", "progress"))
    folder = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(folder, exist_ok=True)
    width = CAP + MIDDLE + CAP
    for prefix, sample in (("bg", trough_sample), ("fg", fill_sample)):
        rows = render(sample, width)
        pieces = {"l": cut(rows, 0, CAP), "mid": cut(rows, CAP, MIDDLE),
                  "r": cut(rows, CAP + MIDDLE, CAP)}
        for suffix, piece in pieces.items():
            path = os.path.join(folder, f"{prefix}_{suffix}.png")
            with open(path, "wb") as out:
                out.write(png(piece))
            print(path)


if __name__ == "__main__":
    main()
