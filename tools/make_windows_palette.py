#!/usr/bin/env python3
"""Writes data/images/windows_standard.act: the standard Windows 256-colour
palette as 256 red-green-blue triples. The imaging tests check that the file
and the program's built-in table agree."""
import pathlib
import sys

LOW = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
       (128, 0, 128), (0, 128, 128), (128, 128, 128), (192, 192, 192), (166, 202, 240)]
HIGH = [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0),
        (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LIGHT = [(204, 204, 255), (255, 204, 255), (51, 255, 255), (102, 255, 255), (153, 255, 255), (204, 255, 255)]
PURE = {(0, 255, 0), (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0)}


def grid():
    full = [(r, g, b)
            for r in (0, 42, 85, 127, 170, 212, 255)
            for g in (0, 31, 63, 95, 127, 159, 191, 223, 255)
            for b in (0, 85, 170, 255)]
    start, end = full.index((0, 127, 0)), full.index((255, 255, 170))
    colours = [c for c in full[start:end + 1] if c not in PURE]
    assert len(colours) == 230 and colours[28] == (42, 63, 170)
    return colours


def table():
    g = grid()
    entries = LOW + g[28:] + LIGHT + g[:28] + HIGH
    assert len(entries) == 256
    return bytes(v for rgb in entries for v in rgb)


if __name__ == "__main__":
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    out = root / "data" / "images" / "windows_standard.act"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(table())
    print(out)
