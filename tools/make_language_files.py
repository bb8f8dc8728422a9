#!/usr/bin/env python3
"""Writes the program's language files from tools/language/texts.tsv:
data/language.res (English: every text with an empty translation, the file
a translator starts from), data/german.res (Windows-1252) and data/lang.txt
(CR LF lines)."""
import pathlib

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

(root / "data/language.res").write_bytes(language_file((s, "") for s, _ in pairs))
(root / "data/german.res").write_bytes(language_file(pairs))
(root / "data/lang.txt").write_bytes(
    "9,1,English,language.res\r\n7,1,Deutsch,german.res\r\n".encode("cp1252"))
