#!/usr/bin/python3
"""Takes a picture of a web page as headless Chromium shows it, once a chosen
pixel shows that the page is ready: for pages whose web SWF player draws its
stage some time after the page has loaded.

The browser is driven over its DevTools pipe (descriptors 3 and 4) and the
pixel is looked at in real time, every 0.2 s, until it shows none of the
colours it has while the page is not ready (the page's background, the
player's stage before its first frame), or until the wait's bound has
passed; the picture is written either way, so the caller judges what the
browser showed. Chromium's own --screenshot with --virtual-time-budget is
not used: virtual time does not wait for the WebAssembly player's start nor
for the software GPU, and the budget can run out within milliseconds of real
time, before the stage was drawn.

Writes OUT (a PNG of WIDTH x HEIGHT) and OUT with ".console.txt" (the page's
console). Exits 0 when the pixel changed, 1 when the bound passed first, 2
when the browser could not be driven.

Usage: page_shot.py CHROMIUM URL OUT WIDTH HEIGHT X Y WAITING SECONDS
(WAITING: the not-ready colours as RRGGBB, separated by commas)"""
import base64
import fcntl
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def first_pixel(png):
    """The top-left pixel of an 8-bit RGB or RGBA PNG. Its first row's
    filters all predict 0 for the first pixel, so the bytes are the pixel."""
    pos, kind, data = 8, None, b""
    while pos + 8 <= len(png):
        size, name = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + size]
        if name == b"IHDR":
            kind = body[8:10]
        elif name == b"IDAT":
            data += body
        pos += 12 + size
    if kind not in (b"\x08\x02", b"\x08\x06"):
        return None
    raw = zlib.decompress(data)
    return tuple(raw[1:4])


class Browser:
    def __init__(self, chromium, profile, log):
        to_browser = os.pipe()
        from_browser = os.pipe()
        # Above the descriptors the child is given, so that moving them to 3
        # and 4 cannot close one another.
        child_in = fcntl.fcntl(to_browser[0], fcntl.F_DUPFD, 10)
        child_out = fcntl.fcntl(from_browser[1], fcntl.F_DUPFD, 10)

        def place():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)

        args = [chromium, "--headless", "--remote-debugging-pipe", "--user-data-dir=" + profile,
                # Our own page from this machine; containers seldom allow
                # chromium's sandbox.
                "--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-proxy-server", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                # The player's WebGL renderer on the software GPU, colours as stored.
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--force-color-profile=srgb",
                "--hide-scrollbars", "--mute-audio", "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "about:blank"]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=place,
                                        pass_fds=(3, 4), start_new_session=True)
        for fd in (to_browser[0], from_browser[1], child_in, child_out):
            os.close(fd)
        self.to, self.frm = to_browser[1], from_browser[0]
        self.buffer, self.last, self.session, self.console, self.events = b"", 0, None, [], set()

    def call(self, method, params=None, deadline=None):
        self.last += 1
        message = {"id": self.last, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.to, json.dumps(message).encode() + b"\0")
        deadline = deadline or time.monotonic() + 60
        while True:
            reply = self.next(method, deadline)
            if reply.get("id") == self.last:
                if "error" in reply:
                    raise RuntimeError(method + ": " + reply["error"].get("message", ""))
                return reply.get("result", {})
            self.note(reply)

    def wait_for(self, event, deadline):
        while event not in self.events:
            self.note(self.next(event, deadline))

    def next(self, what, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.frm], [], [], left)[0]:
                raise RuntimeError(what + ": no answer from the browser")
            chunk = os.read(self.frm, 1 << 20)
            if not chunk:
                raise RuntimeError(what + ": the browser ended")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def note(self, event):
        params = event.get("params", {})
        self.events.add(event.get("method"))
        if event.get("method") == "Runtime.consoleAPICalled":
            words = [str(a.get("value", a.get("description", ""))) for a in params.get("args", [])]
            self.console.append(" ".join(words).replace("%c", "")[:400])
        elif event.get("method") == "Runtime.exceptionThrown":
            self.console.append("uncaught: " + params.get("exceptionDetails", {}).get("text", ""))

    def end(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self.to)
        os.close(self.frm)


def near(a, b):
    return all(abs(x - y) < 24 for x, y in zip(a, b))


def main():
    chromium, url, out = sys.argv[1:4]
    width, height, x, y = (int(v) for v in sys.argv[4:8])
    waiting = [tuple(bytes.fromhex(c)) for c in sys.argv[8].split(",")]
    bound = float(sys.argv[9])
    profile = tempfile.mkdtemp(prefix="orvshot.")
    browser, shot, drawn, problem = None, None, False, None
    try:
        with open(out + ".chromium.log", "wb") as log:
            browser = Browser(chromium, profile, log)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            browser.session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            browser.call("Runtime.enable")
            browser.call("Page.enable")
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            until = time.monotonic() + bound
            if "errorText" in browser.call("Page.navigate", {"url": url}):
                raise RuntimeError("the page did not open")
            # Pictures are taken of the page that has come, not of the blank
            # one it replaces.
            browser.wait_for("Page.loadEventFired", until)
            pixel = {"x": x, "y": y, "width": 1, "height": 1, "scale": 1}
            while not drawn and time.monotonic() < until:
                seen = first_pixel(base64.b64decode(browser.call("Page.captureScreenshot",
                                                                 {"format": "png", "clip": pixel})["data"]))
                drawn = seen is not None and not any(near(seen, c) for c in waiting)
                if not drawn:
                    time.sleep(0.2)
            shot = base64.b64decode(browser.call("Page.captureScreenshot", {"format": "png"})["data"])
        finally:
            browser.end()
    except (OSError, RuntimeError, KeyError, ValueError, struct.error, zlib.error) as e:
        problem = "page_shot: %s" % e
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    with open(out + ".console.txt", "w") as f:
        f.write("".join(line + "\n" for line in (browser.console if browser else []) + ([problem] if problem else [])))
    if shot is None:
        return 2
    with open(out, "wb") as f:
        f.write(shot)
    return 0 if drawn else 1


if __name__ == "__main__":
    sys.exit(main())
