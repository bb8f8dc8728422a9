#!/usr/bin/env python3
"""Writes the program's language files from tools/language/texts.tsv:
data/language.res (English: every text with an empty translation, the file
a translator starts from), data/german.res (Windows-1252) and data/lang.txt
(CR LF lines).

  make_language_files.py [--check]   (--check writes nothing and exits 1,
                                      naming the files, when one differs)"""
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parent.parent
pairs = []
for line in (root / "tools/language/texts.tsv").read_text(encoding="utf-8").splitlines():
    if not line or line.startswith("#"):
        continue
    english, german = line.split("\t")
    unescape = lambda s: s.replace("\\t", "\t").replace("\\n", "\n")
    pairs.append((unescape(english), unescape(german)))

def language_file(pairs):
    out = bytearray()
    for source, translation in pairs:
        out += source.encode("cp1252") + b"\0" + translation.encode("cp1252") + b"\0"
    return bytes(out)

files = {
    "data/language.res": language_file((s, "") for s, _ in pairs),
    "data/german.res": language_file(pairs),
    # English is the Language menu's own first item (the default file), so the
    # list names only the other languages.
    "data/lang.txt": "7,1,Deutsch,german.res\r\n".encode("cp1252"),
}
if "--check" in sys.argv:
    stale = [name for name, data in files.items()
             if not (root / name).exists() or (root / name).read_bytes() != data]
    for name in stale:
        print(f"{name} is not made from tools/language/texts.tsv: run tools/make_language_files.py")
    sys.exit(1 if stale else 0)
for name, data in files.items():
    (root / name).write_bytes(data)
