#!/usr/bin/env python3
"""Draws the tray and menu icons of the executive as 32x32 PNG files.

Each icon is a function that says how much of a shape covers a point; the
pixels are averaged over a 4x4 grid for smooth edges. Run it in this folder
after changing a shape; the PNG files are kept in the repository.
"""
import math
import struct
import zlib

SIZE = 32
GRID = 4


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


def render(layers):
    """layers: (colour, inside(x, y)) painted in order over transparency."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            r = g = b = a = 0.0
            for colour, inside in layers:
                hits = sum(inside(px + (i + 0.5) / GRID, py + (j + 0.5) / GRID)
                           for i in range(GRID) for j in range(GRID)) / (GRID * GRID)
                if hits:
                    r, g, b = (c * hits + o * (1 - hits) for c, o in zip(colour, (r, g, b)))
                    a = hits + a * (1 - hits)
            if a:
                row.append((round(r), round(g), round(b), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, inner, outer, start, end):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return inner <= d <= outer and (start <= angle <= end if start <= end else angle >= start or angle <= end)
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def bar(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
    return inside


def flipped(inside):
    return lambda x, y: inside(x, SIZE - y)


GREEN = (46, 139, 87)
RED = (200, 40, 40)
BLUE = (40, 90, 170)
NAVY = (20, 50, 90)
WHITE = (255, 255, 255)
CYAN = (90, 200, 230)

arrow_up = lambda x, y: triangle((16, 3), (29, 17), (3, 17))(x, y) or rect(11, 16, 21, 29)(x, y)

ICONS = {
    "arrow-up-3.png": [(GREEN, arrow_up)],
    "arrow-down-3.png": [(GREEN, flipped(arrow_up))],
    "help-3.png": [(BLUE, disc(16, 16, 15)),
                   (WHITE, ring(16, 12, 4, 7.5, 330, 200)),
                   (WHITE, rect(14.2, 16, 17.8, 21)),
                   (WHITE, disc(16, 25, 2.2))],
    "dialog-cancel-7.png": [(RED, disc(16, 16, 15)),
                            (WHITE, bar(10, 10, 22, 22, 4)),
                            (WHITE, bar(22, 10, 10, 22, 4))],
    "network_utility.png": [(NAVY, disc(16, 16, 15.5)),
                            (CYAN, ring(16, 8, 15, 17.5, 225, 315)),
                            (CYAN, ring(16, 8, 10, 12.5, 225, 315)),
                            (CYAN, ring(16, 8, 5, 7.5, 225, 315)),
                            (WHITE, disc(16, 8, 2.5))],
}

if __name__ == "__main__":
    for name, layers in ICONS.items():
        png(name, render(layers))
