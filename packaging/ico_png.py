#!/usr/bin/env python3
"""Writes the largest PNG image of a Windows icon file as a PNG file, so the
Linux packages show the same icon as VXR.exe: ico_png.py <app_icon.ico> <out.png>"""
import struct
import sys


def main():
    source, target = sys.argv[1], sys.argv[2]
    data = open(source, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        sys.exit(f"{source}: not an icon file")
    best = None
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        image = data[offset:offset + size]
        if image.startswith(b"\x89PNG\r\n\x1a\n"):
            pixels = width or 256
            if best is None or pixels > best[0]:
                best = (pixels, image)
    if best is None:
        sys.exit(f"{source}: holds no PNG image")
    with open(target, "wb") as out:
        out.write(best[1])


if __name__ == "__main__":
    main()
