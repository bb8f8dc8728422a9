#!/usr/bin/env python3
"""Writes the export dialogs' data files into data/images:
- the palette files of the "Palette" lists (256 red-green-blue triples,
  768 bytes, no header): windows_xp.act, windows_xp_olive_green.act,
  windows_xp_silver.act and grayscale.act (windows_standard.act is
  make_windows_palette.py's);
- the "Control bar" dialog's pictures of the three bar styles,
  playbar_style1.png to playbar_style3.png (200 x 25, drawn here pixel by
  pixel and written as PNG with zlib).
The colours are ours. Run from anywhere: python3 tools/make_export_data.py"""
import pathlib
import struct
import sys
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "images"


def clamp(v):
    return max(0, min(255, int(round(v))))


def ramp_palette(base_colours):
    """16 fixed colours, a 6x6x6 cube, then a ramp of the theme's tint."""
    cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    entries = list(base_colours) + cube
    tint = base_colours[-1]
    while len(entries) < 256:
        t = (len(entries) - 232) / 23.0
        entries.append(tuple(clamp(c * (0.35 + 0.65 * t)) for c in tint))
    return entries[:256]


XP = [(0, 0, 0), (255, 255, 255), (0, 84, 227), (61, 149, 255), (236, 233, 216), (172, 168, 153),
      (113, 111, 100), (49, 106, 197), (255, 255, 225), (33, 161, 33), (214, 223, 247), (0, 60, 116),
      (128, 0, 0), (255, 0, 0), (255, 204, 0), (0, 78, 152)]
OLIVE = [(0, 0, 0), (255, 255, 255), (144, 153, 101), (181, 196, 143), (236, 233, 216), (172, 168, 153),
         (113, 111, 100), (147, 160, 112), (255, 255, 225), (85, 104, 37), (223, 229, 200), (60, 74, 30),
         (128, 0, 0), (255, 0, 0), (255, 204, 0), (115, 137, 84)]
SILVER = [(0, 0, 0), (255, 255, 255), (165, 164, 189), (201, 200, 217), (224, 223, 227), (172, 168, 153),
          (113, 111, 100), (178, 180, 191), (255, 255, 225), (119, 120, 140), (240, 240, 245), (87, 86, 106),
          (128, 0, 0), (255, 0, 0), (255, 204, 0), (145, 144, 168)]
GRAY = [(i, i, i) for i in range(256)]


def write_act(name, entries):
    assert len(entries) == 256
    data = bytes(c for e in entries for c in e)
    assert len(data) == 768
    (OUT / name).write_bytes(data)


def png(width, height, pixels):
    rows = b"".join(b"\x00" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# Per style: bar top colour, bar bottom colour, button colour, track colour, knob colour.
STYLES = {
    1: ((70, 70, 70), (25, 25, 25), (230, 230, 230), (110, 110, 110), (250, 180, 40)),
    2: ((80, 140, 230), (20, 60, 150), (255, 255, 255), (140, 180, 240), (255, 255, 255)),
    3: ((235, 235, 240), (170, 170, 185), (60, 60, 80), (130, 130, 150), (40, 110, 200)),
}
W, H = 200, 25


def style_picture(style):
    top, bottom, button, track, knob = STYLES[style]
    px = []
    for y in range(H):
        t = y / (H - 1)
        row = tuple(clamp(a + (b - a) * t) for a, b in zip(top, bottom))
        px.extend([row] * W)

    def put(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            px[y * W + x] = c

    # Play triangle at 6..16, pause bars at 24..33, the track from 44 to 190
    # with its knob a third of the way.
    for y in range(6, 19):
        half = min(y - 6, 18 - y)
        for x in range(7, 8 + half):
            put(x, y, button)
    for y in range(6, 19):
        for x in list(range(24, 28)) + list(range(30, 34)):
            put(x, y, button)
    for y in range(11, 14):
        for x in range(44, 191):
            put(x, y, track)
    for y in range(7, 18):
        for x in range(88, 94):
            put(x, y, knob)
    return png(W, H, px)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    write_act("windows_xp.act", ramp_palette(XP))
    write_act("windows_xp_olive_green.act", ramp_palette(OLIVE))
    write_act("windows_xp_silver.act", ramp_palette(SILVER))
    write_act("grayscale.act", GRAY)
    for style in STYLES:
        (OUT / f"playbar_style{style}.png").write_bytes(style_picture(style))
    return 0


if __name__ == "__main__":
    sys.exit(main())
