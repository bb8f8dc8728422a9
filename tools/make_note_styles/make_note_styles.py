#!/usr/bin/env python3
"""Draws the note styles that ship in the program folder's dims/: for each
style a skin picture (PNG, 8-bit grey with alpha) and its .dim file.

The skins are grey so that a note's colours tint them: black parts take the
note's line colour, white parts its fill colour. Each skin holds the body
(corners, edges and centre cut by BG0 and BG1) and two arrow pictures for
every side. An arrow picture also covers the strip of the body edge it sits
on, drawn with the same shading as the edge, so the body's border opens
where the arrow leaves it.

Usage: make_note_styles.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys
import zlib

SUB = 4  # samples per pixel side


def png_bytes(width, height, rows):
    """rows: list of bytearrays of grey, alpha pairs."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 4, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def sd_round_box(x, y, cx, cy, hx, hy, r):
    qx = abs(x - cx) - (hx - r)
    qy = abs(y - cy) - (hy - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def sd_triangle(x, y, pts):
    d = float("inf")
    s = 1.0
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        px, py = wx - ex * t, wy - ey * t
        d = min(d, px * px + py * py)
        c1 = y >= ay
        c2 = y < by
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            s = -s
    return s * math.sqrt(d)


class Style:
    def __init__(self, key, name, radius, border, glow, fill_alpha, shade, depth, arrow_width, border_mode,
                 area_mode, text_off, sides=(0, 1, 2, 3)):
        self.key, self.name = key, name
        self.radius, self.border, self.glow = radius, border, glow
        self.fill_alpha, self.shade = fill_alpha, shade
        self.depth, self.arrow_width = depth, arrow_width
        self.border_mode, self.area_mode = border_mode, area_mode
        self.text_off = text_off
        self.sides = sides

    def shading(self, sd):
        """Grey (0 black .. 1 white) and alpha at a signed distance from the outline."""
        if sd > 0:
            if self.glow <= 0:
                return 0.0, 0.0
            return 0.0, 0.3 * max(0.0, 1.0 - sd / self.glow)
        if sd > -self.border:
            return 0.0, 1.0
        inner = -sd - self.border
        grey = 1.0 - self.shade * max(0.0, 1.0 - inner / 6.0)
        return grey, self.fill_alpha

    def pixel(self, sdf, px, py):
        """Averages premultiplied samples of a pixel; returns straight grey, alpha bytes."""
        acc_g = acc_a = 0.0
        for sy in range(SUB):
            for sx in range(SUB):
                g, a = self.shading(sdf(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB))
                acc_g += g * a
                acc_a += a
        n = SUB * SUB
        a = acc_a / n
        g = (acc_g / n) / a if a > 0 else 0.0
        return int(round(max(0.0, min(1.0, g)) * 255)), int(round(a * 255))


def arrow_frame(side, px, py, long_side):
    """A point of an arrow picture as (u along the side, t outwards from the
    picture's body side)."""
    if side == 0:   # bottom: body at the top rows
        return px, py
    if side == 2:   # top: tip at the top
        return px, long_side - py
    if side == 1:   # left: tip at the left
        return py, long_side - px
    return py, px   # right


def tip_at_start(side, variant):
    # Where the tip lies along the side, as the tip rules of the geometry put it.
    return {0: variant == 0, 2: variant != 0, 1: variant == 0, 3: variant != 0}[side]


def make(style, folder):
    r, g = style.radius, style.glow
    c = r + g + 2            # border parts: corner plus glow
    s = 2 * c + 8            # body block
    d, aw = style.depth, style.arrow_width
    o = c                    # the arrow covers the whole edge strip
    e = o - g                # where the outline lies in the strip
    long_side = o + d
    # Layout: body block at the top-left, then the arrow cells in a row.
    cells = []
    x = s + 2
    for side in (0, 1, 2, 3):
        for v in (0, 1):
            w, h = (aw, long_side) if side in (0, 2) else (long_side, aw)
            cells.append((side, v, x, 0, w, h))
            x += w + 2
    width = x
    height = max(s, long_side, aw)
    grey = [bytearray(width * 2) for _ in range(height)]

    def body_sdf(x, y):
        half = s / 2.0 - g
        return sd_round_box(x, y, s / 2.0, s / 2.0, half, half, r)

    for y in range(s):
        for x in range(s):
            gv, av = style.pixel(body_sdf, x, y)
            grey[y][2 * x:2 * x + 2] = bytes((gv, av))
    for side, v, cx, cy, w, h in cells:
        if side not in style.sides:
            continue
        start = tip_at_start(side, v)
        tip = long_side - g - 0.5
        # The opening where the tail leaves the outline; its sides go on
        # into the body, so the border opens cleanly where they cross it.
        if start:
            tip_u, a, b = 1.5, aw * 0.35, aw - 2.0
        else:
            tip_u, a, b = aw - 1.5, 2.0, aw * 0.65
        k = (style.border + 8.0) / (tip - e)
        tri = [(a + (a - tip_u) * k, e - style.border - 8.0), (b + (b - tip_u) * k, e - style.border - 8.0),
               (tip_u, tip)]

        def sdf(px, py, side=side, tri=tri):
            u, t = arrow_frame(side, px, py, long_side)
            # The straight edge's outline lies at t = e; beyond it is outside.
            return min(t - e, sd_triangle(u, t, tri))

        for y in range(h):
            for x in range(w):
                gv, av = style.pixel(sdf, x, y)
                grey[cy + y][2 * (cx + x):2 * (cx + x) + 2] = bytes((gv, av))

    png_name = style.key + ".png"
    with open(os.path.join(folder, png_name), "wb") as f:
        f.write(png_bytes(width, height, grey))

    def rect(a):
        return " ".join(str(v) for v in a)

    lines = [("Name", style.name), ("ImgName", png_name), ("BorderMode", style.border_mode),
             ("AreaMode", style.area_mode), ("BG0", rect((0, 0, s, s))), ("BG1", rect((c, c, s - c, s - c))),
             ("TEXT_OFF", rect(style.text_off))]
    out = "".join('%s = "%s"\r\n' % (k, v) for k, v in lines)
    for word, side in (("top", 2), ("left", 1), ("right", 3), ("bottom", 0)):
        on = side in style.sides
        for v in (0, 1):
            cell = [cl for cl in cells if cl[0] == side and cl[1] == v][0]
            _, _, cx, cy, w, h = cell
            out += 'arrow_rect_%s_%d="%s"\r\n' % (word, v, rect((cx, cy, cx + w, cy + h) if on else (0, 0, 0, 0)))
            out += 'arrow_place_%s_%d="%d"\r\n' % (word, v, d if on else 0)
            out += 'arrow_mode_%s_%d="%d"\r\n' % (word, v, 1 if on else 0)
        out += 'arrow_pos_%s="%d"\r\n' % (word, 1 if on else 0)
    with open(os.path.join(folder, style.key + ".dim"), "wb") as f:
        f.write(out.encode("cp1252"))


STYLES = [
    Style("rounded", "Rounded", radius=10, border=2, glow=3, fill_alpha=1.0, shade=0.12, depth=22, arrow_width=28,
          border_mode=0, area_mode=0, text_off=(2, 0, -2, 0)),
    Style("square", "Square", radius=2, border=1, glow=0, fill_alpha=1.0, shade=0.0, depth=18, arrow_width=22,
          border_mode=1, area_mode=1, text_off=(4, 2, -4, -2)),
    Style("glass", "Glass", radius=14, border=3, glow=4, fill_alpha=0.8, shade=0.25, depth=26, arrow_width=34,
          border_mode=0, area_mode=1, text_off=(0, 0, 0, 0)),
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data", "dims")
    os.makedirs(folder, exist_ok=True)
    for style in STYLES:
        make(style, folder)


if __name__ == "__main__":
    main()
