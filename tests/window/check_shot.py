#!/usr/bin/env python3
"""Checks a screenshot of the window program by its pixels.

    check_shot.py SHOT.ppm PANE_X PANE_Y CHECK...

PANE_X, PANE_Y: the screen position of the log pane's client area (from
window_probe geometry). Each CHECK is one of:

    row:R:COLOUR:MIN      text row R (16 pixels from y = 2 + 16 R) has at
                          least MIN pixels near COLOUR over the pane's width
    norow:R:COLOUR        text row R has no pixel near COLOUR
    anyrow:COLOUR:MIN     some text row in the pane has at least MIN pixels
                          near COLOUR
    pixel:X:Y:COLOUR      the pane pixel (X, Y) is exactly COLOUR
    ink:R:MIN_RIGHT       the rightmost non-white pixel of row R lies at
                          x >= MIN_RIGHT (the line is drawn out to there)
    solid:R:MAX_RUN       no non-white horizontal run in row R is longer
                          than MAX_RUN pixels (glyphs, not filled boxes)
    bar:X0:X1:Y0:Y1       at least a quarter of the area (pane coordinates,
                          inclusive) is light gray, neither white nor a text
                          colour: a scroll bar's trough and edges

Rows are 16 pixels high and the pane 400 wide, as at 100 %; the environment
variables SHOT_LINE_HEIGHT and SHOT_PANE_WIDTH give others (at 200 %: 32 and
800).

COLOUR is RRGGBB in hex. "Near" is within 40 in each part: the glyphs are
drawn with smoothed edges, the cores of their strokes in the colour itself.
Prints one line per failed check and exits 1 when any failed.
"""
import os
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("%s: not an 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def colour(text):
    value = int(text, 16)
    return value >> 16, value >> 8 & 0xFF, value & 0xFF


def main():
    if len(sys.argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    width, height, pixels = read_ppm(sys.argv[1])
    px, py = int(sys.argv[2]), int(sys.argv[3])
    line = int(os.environ.get("SHOT_LINE_HEIGHT", "16"))
    pane_width = min(int(os.environ.get("SHOT_PANE_WIDTH", "400")), width - px)

    def at(x, y):
        i = ((py + y) * width + px + x) * 3
        return tuple(pixels[i:i + 3])

    def near(p, c, tolerance=40):
        return all(abs(a - b) <= tolerance for a, b in zip(p, c))

    def row_pixels(r):
        for y in range(2 + line * r, 2 + line * (r + 1)):
            if py + y >= height:
                return
            for x in range(pane_width):
                yield x, y, at(x, y)

    failed = 0
    for check in sys.argv[4:]:
        kind, *args = check.split(":")
        ok = True
        detail = ""
        if kind == "row":
            r, c, least = int(args[0]), colour(args[1]), int(args[2])
            count = sum(1 for _, _, p in row_pixels(r) if near(p, c))
            ok = count >= least
            detail = "%d pixels near %s" % (count, args[1])
        elif kind == "norow":
            r, c = int(args[0]), colour(args[1])
            count = sum(1 for _, _, p in row_pixels(r) if near(p, c))
            ok = count == 0
            detail = "%d pixels near %s" % (count, args[1])
        elif kind == "anyrow":
            c, least = colour(args[0]), int(args[1])
            best = 0
            for r in range((height - py - 2) // line):
                best = max(best, sum(1 for _, _, p in row_pixels(r) if near(p, c)))
            ok = best >= least
            detail = "at most %d pixels near %s in a row" % (best, args[0])
        elif kind == "pixel":
            x, y, c = int(args[0]), int(args[1]), colour(args[2])
            ok = at(x, y) == c
            detail = "pixel is %02X%02X%02X" % at(x, y)
        elif kind == "ink":
            r, least = int(args[0]), int(args[1])
            right = max([x for x, _, p in row_pixels(r) if p != (255, 255, 255)], default=-1)
            ok = right >= least
            detail = "ink ends at x = %d" % right
        elif kind == "solid":
            r, most = int(args[0]), int(args[1])
            longest = 0
            for y in range(2 + line * r, 2 + line * (r + 1)):
                run = 0
                for x in range(pane_width):
                    run = run + 1 if at(x, y) != (255, 255, 255) else 0
                    longest = max(longest, run)
            ok = longest <= most
            detail = "longest run %d" % longest
        elif kind == "bar":
            x0, x1, y0, y1 = map(int, args)
            def light_gray(p):
                return p[0] == p[1] == p[2] and 150 <= p[0] <= 250
            gray = sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                       if light_gray(at(x, y)))
            total = (x1 - x0 + 1) * (y1 - y0 + 1)
            ok = gray >= total // 4
            detail = "%d of %d pixels light gray" % (gray, total)
        else:
            ok = False
            detail = "unknown check"
        if not ok:
            print("%s: %s failed: %s" % (sys.argv[1], check, detail))
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
