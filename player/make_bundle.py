#!/usr/bin/env python3
"""Packs the web SWF player (the program folder's player/ files) for the
movie player's resources: "ORVB", UI32 count, then per file UI16 name
length, the name, UI32 size, UI32 packed size and the zlib data.

Only what a current browser loads is packed: ruffle.js, the core chunk and
WebAssembly module it picks where the WebAssembly extensions are present,
and the licence texts. When that choice cannot be read from ruffle.js every
chunk and module is packed. Without a player the bundle is empty.

Usage: make_bundle.py PLAYER_FOLDER OUTPUT"""
import os
import re
import struct
import sys
import zlib


def chosen_files(folder):
    names = sorted(os.listdir(folder))
    script = open(os.path.join(folder, "ruffle.js"), encoding="utf-8", errors="replace").read()
    keep = ["ruffle.js"] + [n for n in names if n.startswith("LICENSE")]
    chunks = dict(re.findall(r'(\d+):"([0-9a-f]+)"', script[script.find('"core.ruffle."'):][:400]))
    modules = dict(re.findall(r'(\d+)\(e,n,a\)\{e\.exports=a\.p\+"([0-9a-f]+\.wasm)"\}', script))
    pick = re.search(r'await\(\w\?a\.e\((\d+)\)[^:]*:a\.e\(\d+\)[^;]*;let \w;const \w=\w\?new URL\(a\((\d+)\)', script)
    if pick and pick.group(1) in chunks and pick.group(2) in modules:
        extra = ["core.ruffle.%s.js" % chunks[pick.group(1)], modules[pick.group(2)]]
        if all(n in names for n in extra):
            return keep + extra
    return keep + [n for n in names if (n.startswith("core.ruffle.") and n.endswith(".js")) or n.endswith(".wasm")]


def main():
    folder, output = sys.argv[1], sys.argv[2]
    files = chosen_files(folder) if os.path.isfile(os.path.join(folder, "ruffle.js")) else []
    parts = [b"ORVB", struct.pack("<I", len(files))]
    for name in files:
        data = open(os.path.join(folder, name), "rb").read()
        packed = zlib.compress(data, 9)
        encoded = name.encode("ascii")
        parts += [struct.pack("<H", len(encoded)), encoded, struct.pack("<II", len(data), len(packed)), packed]
    temp = output + ".part"
    with open(temp, "wb") as f:
        f.write(b"".join(parts))
    os.replace(temp, output)
    print("make_bundle: %d files, %s" % (len(files), ", ".join(files)))


if __name__ == "__main__":
    main()
