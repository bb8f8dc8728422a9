#!/usr/bin/env python3
"""A stand-in for a presentation program's add-in, for tests.

It plays the peer's side of the presentation recording contract
(docs/PRESENTATION.md): optionally starts the program with "-ppbeginrecord",
waits for "ppt_run" = 1 in the [config] section of the profile, answers with
"ppt_record" = 1 (the show runs), and optionally ends the recording with
"-ppendrecord" after a while or once a file the caller makes exists. The profile is edited line by line and
replaced in one rename, as a peer must.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def read_value(ini, key):
    section = None
    try:
        with open(ini, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("[") and line.endswith("]"):
                    section = line[1:-1]
                elif section == "config" and line.split("=", 1)[0].strip() == key:
                    return line.split("=", 1)[1].strip()
    except FileNotFoundError:
        pass
    return None


def write_value(ini, key, value):
    with open(ini, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out, section, done = [], None, False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            if section == "config" and not done:
                out.append(f"{key}={value}")
                done = True
            section = stripped[1:-1]
        elif section == "config" and stripped.split("=", 1)[0].strip() == key:
            out.append(f"{key}={value}")
            done = True
            continue
        out.append(line)
    if not done:
        if section != "config":
            out.append("[config]")
        out.append(f"{key}={value}")
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(ini), prefix=".peer")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(tmp, ini)


def wait_for(condition, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("ini")
    p.add_argument("--program", help="start it with -ppbeginrecord first, -ppendrecord last")
    p.add_argument("--delay", type=float, default=0.3, help="seconds before the show 'runs'")
    p.add_argument("--record", type=float, default=0.0, help="seconds of show before -ppendrecord")
    p.add_argument("--end-when", help="a file: -ppendrecord once it exists (instead of --record)")
    p.add_argument("--timeout", type=float, default=60.0)
    a = p.parse_args()
    if a.program:
        # A "ppt_run" left from an earlier show must not pass for this one.
        if os.path.exists(a.ini):
            write_value(a.ini, "ppt_run", 0)
        subprocess.run([a.program, "-ppbeginrecord"], check=False, timeout=a.timeout)
    if not wait_for(lambda: read_value(a.ini, "ppt_run") == "1", a.timeout):
        print("peer: ppt_run never became 1", file=sys.stderr)
        return 1
    print("peer: asked to start the show", flush=True)
    time.sleep(a.delay)
    write_value(a.ini, "ppt_record", 1)
    write_value(a.ini, "ppt_run", 0)
    print("peer: the show runs", flush=True)
    if a.program:
        if a.end_when:
            if not wait_for(lambda: os.path.exists(a.end_when), a.timeout):
                print("peer: never told to end the show", file=sys.stderr)
        else:
            time.sleep(a.record)
        subprocess.run([a.program, "-ppendrecord"], check=False, timeout=a.timeout)
        print("peer: the show ended", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
