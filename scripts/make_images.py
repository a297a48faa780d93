#!/usr/bin/env python3
"""Draws the application's picture assets into images/.

Logo_TARNIK_black.png  app bar logo (black on transparent, drawn 78 x 21)
Logo_default_white.png default report logo (on white)
defaultPic.png         stand-in for a missing leak picture

Only the standard library is used: shapes are rasterised with 4x4 supersampling
and written as RGBA PNG files. Run from anywhere: python3 scripts/make_images.py
"""

import math
import os
import struct
import zlib

SS = 4  # samples per pixel side

# 5 x 7 block letters.
GLYPHS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.W, self.H = width * SS, height * SS
        n = self.W * self.H
        self.ch = [bytearray([c]) * n for c in background]

    def _set(self, x, y, color):
        i = y * self.W + x
        for c in range(4):
            self.ch[c][i] = color[c]

    def fill(self, inside, box, color):
        """Paints every sample whose centre (in pixel units) satisfies inside(x, y)."""
        x0, y0, x1, y1 = box
        for sy in range(max(0, int(y0 * SS)), min(self.H, int(math.ceil(y1 * SS)))):
            y = (sy + 0.5) / SS
            for sx in range(max(0, int(x0 * SS)), min(self.W, int(math.ceil(x1 * SS)))):
                if inside((sx + 0.5) / SS, y):
                    self._set(sx, sy, color)

    def rect(self, x, y, w, h, color, radius=0.0):
        def inside(px, py):
            cx = min(max(px, x + radius), x + w - radius)
            cy = min(max(py, y + radius), y + h - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius
        self.fill(inside, (x, y, x + w, y + h), color)

    def ellipse(self, cx, cy, rx, ry, color):
        self.fill(lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.0,
                  (cx - rx, cy - ry, cx + rx, cy + ry), color)

    def arc(self, cx, cy, r, width, start_deg, end_deg, color):
        """A ring segment; angles counter-clockwise from the positive x axis."""
        def inside(px, py):
            d = math.hypot(px - cx, py - cy)
            if abs(d - r) > width / 2:
                return False
            a = math.degrees(math.atan2(cy - py, px - cx)) % 360
            return start_deg <= a <= end_deg
        self.fill(inside, (cx - r - width, cy - r - width, cx + r + width, cy + r + width), color)

    def polygon(self, points, color):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(px, py):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                (xi, yi), (xj, yj) = points[i], points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def text(self, x, y, word, scale, gap, color):
        for letter in word:
            for row, line in enumerate(GLYPHS[letter]):
                for col, cell in enumerate(line):
                    if cell == "#":
                        self.rect(x + col * scale, y + row * scale, scale, scale, color)
            x += 5 * scale + gap
        return x

    def pixels(self):
        """Averages the samples of each pixel (colour weighted by coverage)."""
        r, g, b, a = self.ch
        out = bytearray()
        for py in range(self.h):
            out.append(0)  # PNG filter: none
            for px in range(self.w):
                sr = sg = sb = sa = 0
                for sy in range(py * SS, py * SS + SS):
                    base = sy * self.W + px * SS
                    for i in range(base, base + SS):
                        alpha = a[i]
                        sa += alpha
                        sr += r[i] * alpha
                        sg += g[i] * alpha
                        sb += b[i] * alpha
                if sa:
                    out += bytes((sr // sa, sg // sa, sb // sa, sa // (SS * SS)))
                else:
                    out += b"\0\0\0\0"
        return bytes(out)

    def save(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
               + chunk(b"IDAT", zlib.compress(self.pixels(), 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)


def leak_mark(c, x, y, size, color):
    """A source with three waves spreading to the upper right."""
    s = size / 24.0
    c.ellipse(x + 5 * s, y + 19 * s, 2.2 * s, 2.2 * s, color)
    for i in (1, 2, 3):
        c.arc(x + 5 * s, y + 19 * s, 4.5 * i * s, 2.2 * s, 5, 85, color)


def app_bar_logo(path):
    black = (0, 0, 0, 255)
    c = Canvas(312, 84)
    leak_mark(c, 2, 14, 56, black)
    c.text(63, 17, "TARNIK", 7, 7, black)
    c.save(path)


def default_logo(path):
    c = Canvas(480, 160, (255, 255, 255, 255))
    green = (0x00, 0xAB, 0x84, 255)
    dark = (0x40, 0x40, 0x40, 255)
    leak_mark(c, 40, 24, 112, green)
    c.text(190, 45, "VXR", 10, 12, dark)
    c.rect(190, 125, 226, 6, green, radius=3)
    c.save(path)


def default_picture(path):
    c = Canvas(480, 360, (0xEE, 0xEE, 0xEE, 255))
    frame = (0xBD, 0xBD, 0xBD, 255)
    c.rect(140, 90, 200, 180, frame, radius=14)
    c.rect(152, 102, 176, 156, (0xF5, 0xF5, 0xF5, 255), radius=6)
    c.ellipse(290, 140, 18, 18, (0xC8, 0xC8, 0xC8, 255))
    c.polygon([(160, 250), (215, 165), (262, 250)], (0x9E, 0x9E, 0x9E, 255))
    c.polygon([(225, 250), (275, 190), (320, 250)], (0xB0, 0xB0, 0xB0, 255))
    c.save(path)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")
    os.makedirs(folder, exist_ok=True)
    app_bar_logo(os.path.join(folder, "Logo_TARNIK_black.png"))
    default_logo(os.path.join(folder, "Logo_default_white.png"))
    default_picture(os.path.join(folder, "defaultPic.png"))


if __name__ == "__main__":
    main()
