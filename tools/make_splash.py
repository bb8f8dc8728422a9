#!/usr/bin/env python3
"""Writes data/splash.jpg, the picture the program shows over its main window
while it starts: a record button and the program's name in block letters
drawn here pixel by pixel, encoded as JPEG by ImageMagick's convert.

The whole-program test checks the splash at a few points of flat colour:
the record button's middle, the blue field, the amber band and the border.
Keep them when changing the picture (see SPOTS)."""
import pathlib
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 480, 300
BORDER = 6
NAVY = (0x0B, 0x13, 0x2B)
BLUE = (0x1C, 0x2E, 0x5A)
RED = (0xE6, 0x39, 0x46)
WHITE = (0xF1, 0xFA, 0xEE)
AMBER = (0xF4, 0xA2, 0x61)

# Points of flat colour the tests look at: (x, y) -> colour.
SPOTS = {(95, 115): RED, (300, 180): BLUE, (240, 280): AMBER, (2, 150): NAVY}

GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    " ": ["00000"] * 7,
}


def make_picture():
    px = [[BLUE] * WIDTH for _ in range(HEIGHT)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                px[y][x] = colour

    def mix(a, b, t):
        return tuple(round(a[i] * (1 - t) + b[i] * t) for i in range(3))

    def disc(cx, cy, radius, colour):
        # 4 x 4 samples a pixel, so the edge is smooth.
        for y in range(cy - radius - 1, cy + radius + 2):
            for x in range(cx - radius - 1, cx + radius + 2):
                inside = sum(((x + (i + 0.5) / 4 - 0.5 - cx) ** 2 + (y + (j + 0.5) / 4 - 0.5 - cy) ** 2) <= radius ** 2
                             for i in range(4) for j in range(4))
                if inside:
                    px[y][x] = mix(px[y][x], colour, inside / 16)

    def text(x, y, scale, words, colour):
        for ch in words:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale

    rect(0, 0, WIDTH, HEIGHT, NAVY)
    rect(BORDER, BORDER, WIDTH - BORDER, HEIGHT - BORDER, BLUE)
    disc(95, 115, 56, WHITE)
    disc(95, 115, 52, BLUE)
    disc(95, 115, 46, RED)
    text(175, 80, 6, "ORVANTO", WHITE)
    rect(175, 140, 427, 144, AMBER)
    rect(BORDER, 220, WIDTH - BORDER, HEIGHT - BORDER, AMBER)
    subtitle = "SCREEN RECORDER AND TUTORIAL EDITOR"
    text((WIDTH - len(subtitle) * 12) // 2, 240, 2, subtitle, NAVY)
    for (x, y), colour in SPOTS.items():
        assert px[y][x] == colour, (x, y)
    return px


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    out = root / "data" / "splash.jpg"
    px = make_picture()
    with tempfile.TemporaryDirectory() as tmp:
        ppm = pathlib.Path(tmp) / "splash.ppm"
        ppm.write_bytes(b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + bytes(v for row in px for rgb in row for v in rgb))
        subprocess.run(["convert", str(ppm), "-strip", "-quality", "92", "-sampling-factor", "1x1", str(out)],
                       check=True)
    print(out)


if __name__ == "__main__":
    main()
