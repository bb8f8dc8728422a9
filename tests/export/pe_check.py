#!/usr/bin/python3
"""Reads a Windows program file with pefile (Debian's python3-pefile) for the
EXE conversion tests. Prints one line per resource, "TYPE NAME LANG SIZE
SHA256" (a named type or name as is, a number in decimal), then "checksum
ok" or "checksum bad" (not for OUT "-": pefile takes a second for 5 MB);
writes the data of every "SWF" 110 1033 resource (the last one) into OUT
when given.

Usage: pe_check.py FILE [OUT|-]"""
import hashlib
import sys

import pefile


def key(entry):
    return str(entry.name) if entry.name is not None else str(entry.id)


def main():
    pe = pefile.PE(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for t in root.entries if root else []:
        for n in t.directory.entries:
            for l in n.directory.entries:
                data = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)
                print(key(t), key(n), l.id, len(data), hashlib.sha256(data).hexdigest())
                if out and out != "-" and key(t) == "SWF" and key(n) == "110" and l.id == 1033:
                    with open(out, "wb") as f:
                        f.write(data)
    if out != "-":
        print("checksum ok" if pe.verify_checksum() else "checksum bad")


if __name__ == "__main__":
    main()
