#!/usr/bin/env python3
"""Makes the program folder's pointer set and mouse-event sounds:
- mouse/*.png: pointer pictures drawn here (8-bit RGBA, anti-aliased by
  4 x 4 samples a pixel) and mouse/arrow.dat listing them with their hot
  spots (i32 count; per entry i32 x, i32 y, u32 name length, name);
- defclick.wav and defkey.wav, and sound/*.wav: short clicks and ticks
  synthesised here (mono, 16 bits, 22050 Hz), and sound/ssc.dat with
  schemes of them (i32 count; per scheme name, click, double click and
  key sound, each u32 length + bytes).
Everything is deterministic. Usage: make_mouse_data.py OUTPUT_FOLDER"""
import math
import os
import random
import struct
import sys
import wave
import zlib

SUB = 4


def png_bytes(width, height, pixels):
    """pixels: list of rows of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def inside(poly, x, y):
    """Even-odd rule."""
    c = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            c = not c
    return c


def dist_to_poly(poly, x, y):
    best = 1e9
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        t = 0 if dx == dy == 0 else max(0, min(1, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - x1 - t * dx, y - y1 - t * dy))
    return best


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) of one sample point or None."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    c = shade(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[k] / acc[3])) for k in range(3)) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def outlined(poly, fill, line, width=1.0):
    def shade(x, y):
        if inside(poly, x, y):
            return line if dist_to_poly(poly, x, y) < width else fill
        if dist_to_poly(poly, x, y) < width * 0.5:
            return line
        return None
    return shade


ARROW = [(1, 1), (1, 18), (5, 14), (8, 21), (11, 20), (8, 13), (13, 13)]


def scaled(poly, k, dx=0.0, dy=0.0):
    return [(x * k + dx, y * k + dy) for x, y in poly]


def pointers():
    white, black = (255, 255, 255, 255), (0, 0, 0, 255)
    out = []
    out.append(("arrow.png", 1, 1, render(16, 24, outlined(ARROW, white, black))))
    out.append(("arrow_black.png", 1, 1, render(16, 24, outlined(ARROW, black, white))))
    big = scaled(ARROW, 2, -1, -1)
    out.append(("arrow_large.png", 1, 1, render(30, 44, outlined(big, white, black, 1.6))))

    # An arrow in a yellow halo that shows where the pointer is.
    arrow = scaled(ARROW, 1, 15, 15)
    halo = outlined(arrow, white, black)

    def highlight(x, y):
        c = halo(x, y)
        if c:
            return c
        d = math.hypot(x - 16, y - 16)
        if d < 15:
            return (255, 220, 0, int(110 * (1 - d / 15) + 40))
        return None
    out.append(("arrow_highlight.png", 16, 16, render(32, 40, highlight)))

    # A pointing hand: finger, palm and thumb as rounded boxes.
    def rbox(x, y, x1, y1, x2, y2, r):
        cx, cy = min(max(x, x1 + r), x2 - r), min(max(y, y1 + r), y2 - r)
        return math.hypot(x - cx, y - cy) <= r

    def hand_inside(x, y):
        return (rbox(x, y, 5, 0.5, 10, 14, 2.5) or rbox(x, y, 3, 9, 18, 22, 3) or rbox(x, y, 0.5, 11, 6, 17, 2.5))

    def hand(x, y):
        if not hand_inside(x, y):
            for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if hand_inside(x + ox, y + oy):
                    return black
            return None
        for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            if not hand_inside(x + ox * 0.9, y + oy * 0.9):
                return black
        return white
    out.append(("hand.png", 7, 1, render(20, 24, hand)))

    def cross(x, y):
        d = math.hypot(x - 12, y - 12)
        if abs(d - 8) < 1.2:
            return (200, 0, 0, 255)
        if (abs(x - 12) < 0.8 and d < 11) or (abs(y - 12) < 0.8 and d < 11):
            return (200, 0, 0, 255)
        if abs(d - 8) < 2.2 or (abs(x - 12) < 1.8 and d < 12) or (abs(y - 12) < 1.8 and d < 12):
            return (255, 255, 255, 200)
        return None
    out.append(("crosshair.png", 12, 12, render(25, 25, cross)))
    return out


RATE = 22050


def wav_bytes_to(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def tone(ms, parts, noise=0.0, decay=40.0, seed=1, gap_ms=0, repeat=1, level=0.8):
    """parts: (frequency, weight) sines under an exponential decay, with some
    noise at the attack; repeated after a gap for double clicks."""
    rng = random.Random(seed)
    one = []
    n = int(RATE * ms / 1000)
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * decay) * min(1.0, i / 12.0)
        s = sum(w * math.sin(2 * math.pi * f * t) for f, w in parts)
        s += noise * (rng.random() * 2 - 1) * math.exp(-t * decay * 3)
        one.append(level * env * s)
    out = []
    for k in range(repeat):
        out += one
        if k + 1 < repeat:
            out += [0.0] * int(RATE * gap_ms / 1000)
    return out


SOUNDS = {
    "defclick.wav": tone(45, [(2200, 0.5), (3400, 0.3)], noise=0.5, decay=120, seed=1),
    "defkey.wav": tone(35, [(1400, 0.4), (4800, 0.2)], noise=0.7, decay=160, seed=2),
    "sound/click.wav": tone(50, [(1800, 0.6), (2900, 0.3)], noise=0.4, decay=110, seed=3),
    "sound/double_click.wav": tone(40, [(1800, 0.6), (2900, 0.3)], noise=0.4, decay=130, seed=4, gap_ms=70, repeat=2),
    "sound/soft_click.wav": tone(60, [(900, 0.6), (1300, 0.2)], noise=0.1, decay=90, seed=5, level=0.6),
    "sound/key.wav": tone(40, [(1200, 0.3), (5200, 0.2)], noise=0.8, decay=150, seed=6),
    "sound/typewriter.wav": tone(70, [(700, 0.4), (3100, 0.3)], noise=0.9, decay=70, seed=7),
    "sound/pop.wav": tone(80, [(520, 0.8), (780, 0.2)], noise=0.0, decay=60, seed=8),
}

SCHEMES = [
    ("Standard", "click.wav", "double_click.wav", "key.wav"),
    ("Quiet", "soft_click.wav", "soft_click.wav", ""),
    ("Typewriter", "pop.wav", "double_click.wav", "typewriter.wav"),
]


def lstr(s):
    b = s.encode("utf-8")
    return struct.pack("<I", len(b)) + b


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "mouse"), exist_ok=True)
    os.makedirs(os.path.join(out, "sound"), exist_ok=True)
    listing = struct.pack("<i", 0)
    entries = pointers()
    listing = struct.pack("<i", len(entries))
    for name, hx, hy, rows in entries:
        assert 0 <= hx < len(rows[0]) and 0 <= hy < len(rows), name
        with open(os.path.join(out, "mouse", name), "wb") as f:
            f.write(png_bytes(len(rows[0]), len(rows), rows))
        listing += struct.pack("<ii", hx, hy) + lstr(name)
    with open(os.path.join(out, "mouse", "arrow.dat"), "wb") as f:
        f.write(listing)
    for name, samples in SOUNDS.items():
        wav_bytes_to(os.path.join(out, name), samples)
    data = struct.pack("<i", len(SCHEMES))
    for name, click, double, key in SCHEMES:
        data += lstr(name) + lstr(click) + lstr(double) + lstr(key)
    with open(os.path.join(out, "sound", "ssc.dat"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
