#!/usr/bin/env python3
"""Writes data/portfolio_logo.gif, the learning portfolio page's logo: a
48 x 48 picture of an open book on a blue disc, drawn here pixel by pixel
and written as a GIF (87a, a 4-colour table, LZW with a clear code before
the code size would grow, so every code is 3 bits). The picture is ours.
Run from anywhere: python3 tools/make_portfolio_logo.py"""
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "portfolio_logo.gif"
SIZE = 48
# 0 background, 1 disc blue, 2 page white, 3 spine/lines dark blue
PALETTE = [(247, 247, 242), (58, 110, 165), (255, 255, 255), (20, 45, 80)]


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2
    if (x - cx) ** 2 + (y - cy) ** 2 > 23.5 ** 2:
        return 0
    # Two pages from x 10 to 37, y 14 to 34, the spine in the middle.
    if 10 <= x <= 37 and 14 <= y <= 34:
        if x in (23, 24):
            return 3
        if y in (19, 23, 27, 31) and (12 <= x <= 21 or 26 <= x <= 35):
            return 3
        return 2
    return 1


def pack(codes, bits=3):
    out = bytearray()
    acc = n = 0
    for c in codes:
        acc |= c << n
        n += bits
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc & 0xFF)
    return bytes(out)


def encode_stream(indices):
    # Clear, then pairs: a literal after a clear adds no entry, the second
    # adds one (entry 6), then clear again; the size stays 3 bits.
    codes = [4]
    for i in range(0, len(indices), 2):
        codes.append(indices[i])
        if i + 1 < len(indices):
            codes.append(indices[i + 1])
        codes.append(4)
    codes.append(5)
    return pack(codes)


def main():
    indices = [pixel(x, y) for y in range(SIZE) for x in range(SIZE)]
    data = encode_stream(indices)
    out = bytearray(b"GIF87a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x10 | 0x01, 0, 0)  # global table of 4, 2 bits
    for r, g, b in PALETTE:
        out += bytes((r, g, b))
    out += b"," + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    out.append(2)  # minimum code size
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out.append(len(block))
        out += block
    out.append(0)
    out += b";"
    OUT.write_bytes(bytes(out))


if __name__ == "__main__":
    main()
