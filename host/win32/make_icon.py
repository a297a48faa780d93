#!/usr/bin/env python3
"""Draws the program's icon (resources/app_icon.ico): a dark V on the yellow of
the application's theme, with two arcs for the sound of a leak.

Pure Python, so it runs anywhere: python3 host/win32/make_icon.py [preview.png]
"""
import math
import os
import struct
import sys
import zlib

YELLOW = (0xFF, 0xE0, 0x00)
DARK = (0x22, 0x22, 0x22)
SIZES = (16, 24, 32, 48, 64, 256)
SUPERSAMPLE = 4


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_rounded_square(x, y, inset=0.03, radius=0.2):
    lo, hi = inset + radius, 1.0 - inset - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return math.hypot(x - cx, y - cy) <= radius


def on_v(x, y):
    half = 0.07
    return (segment_distance(x, y, 0.20, 0.24, 0.44, 0.78) <= half
            or segment_distance(x, y, 0.68, 0.24, 0.44, 0.78) <= half)


def on_arcs(x, y):
    # Arcs around the upper end of the V's right arm, opening towards the corner.
    cx, cy = 0.68, 0.24
    r = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(cy - y, x - cx))  # 0 = right, 90 = up
    if not (-10.0 <= angle <= 100.0):
        return False
    return any(abs(r - radius) <= 0.03 for radius in (0.12, 0.19))


def colour_at(x, y):
    """RGBA of one sample point in the unit square (y grows downwards)."""
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    if on_v(x, y) or on_arcs(x, y):
        return DARK + (255,)
    return YELLOW + (255,)


def render(size):
    """Rows of premultiplied-then-unpremultiplied RGBA pixels, top row first."""
    rows = []
    n = SUPERSAMPLE
    for j in range(size):
        row = []
        for i in range(size):
            r = g = b = a = 0
            for sj in range(n):
                for si in range(n):
                    cr, cg, cb, ca = colour_at((i + (si + 0.5) / n) / size, (j + (sj + 0.5) / n) / size)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a / (n * n))))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp_bytes(rows):
    """An icon image as a 32-bit DIB: BGRA rows bottom-up, then an empty AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\x00" * (mask_row * size)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    images = []
    for size in SIZES:
        rows = render(size)
        # Large images as PNG keep the file small; small ones as DIB suit every Windows.
        images.append((size, png_bytes(rows) if size >= 256 else bmp_bytes(rows)))
        if size == 256 and len(sys.argv) > 1:
            with open(sys.argv[1], "wb") as preview:
                preview.write(png_bytes(rows))

    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)

    path = os.path.join(here, "resources", "app_icon.ico")
    with open(path, "wb") as icon:
        icon.write(out)
    print(f"wrote {path} ({len(out)} bytes)")


if __name__ == "__main__":
    main()
