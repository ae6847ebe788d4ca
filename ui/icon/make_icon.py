#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

    make_icon.py OUTPUT.ico [PREVIEW.ppm]

The picture: a deep blue rounded square (a binder cover) with two gold
rings on its left edge and five white sound bars of rising and falling
height. Images of 16, 24, 32, 48 and 64 pixels, each drawn at 8 x 8 samples
per pixel for smooth edges, stored as 32-bit BGRA bitmaps with an AND mask.
The optional preview is the 64-pixel image on white, as a binary PPM.
"""
import struct
import sys

SIZES = (16, 24, 32, 48, 64)
SAMPLES = 8

COVER = (28, 56, 148)
COVER_EDGE = (14, 30, 92)
RING = (232, 184, 56)
BAR = (250, 250, 255)
BAR_HEIGHTS = (0.28, 0.50, 0.70, 0.46, 0.32)


def rounded_box(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies in the box with rounded corners (unit square coordinates)."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour and coverage (0 or 1) of the picture at (x, y), both in 0..1."""
    # Rings over the left edge of the cover, drawn on top.
    for ring_y in (0.30, 0.70):
        d2 = (x - 0.15) ** 2 + (y - ring_y) ** 2
        if 0.07 ** 2 <= d2 <= 0.115 ** 2:
            return RING, 1
    if rounded_box(x, y, 0.08, 0.06, 0.94, 0.94, 0.14):
        if not rounded_box(x, y, 0.115, 0.095, 0.905, 0.905, 0.11):
            return COVER_EDGE, 1
        # Five bars centred on the cover's middle line, right of the rings.
        for i, height in enumerate(BAR_HEIGHTS):
            left = 0.31 + i * 0.115
            if rounded_box(x, y, left, 0.5 - height / 2, left + 0.085, 0.5 + height / 2, 0.035):
                return BAR, 1
        return COVER, 1
    return (0, 0, 0), 0


def render(size):
    """Rows of (r, g, b, a) tuples, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    (cr, cg, cb), cov = colour_at(x, y)
                    r += cr * cov
                    g += cg * cov
                    b += cb * cov
                    a += cov
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / SAMPLES ** 2)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(rows):
    """One .ico image: BITMAPINFOHEADER (height doubled), BGRA rows bottom-up, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def write_ico(path, images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    with open(path, "wb") as out:
        out.write(directory + entries + data)


def write_preview(path, rows):
    size = len(rows)
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (size, size))
        for row in rows:
            for r, g, b, a in row:
                out.write(bytes(round(c * a / 255 + 255 * (1 - a / 255)) for c in (r, g, b)))


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    rendered = {size: render(size) for size in SIZES}
    write_ico(sys.argv[1], [(size, icon_image(rendered[size])) for size in SIZES])
    if len(sys.argv) == 3:
        write_preview(sys.argv[2], rendered[max(SIZES)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
