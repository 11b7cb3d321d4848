#!/usr/bin/env python3
"""Runs the demo (scripts/demo) on a built tree and checks what it printed
and the image it wrote, pixel by pixel against the traces the demo project
was written with.

demo_check.py SOURCE_ROOT BUILD OUT
"""
import os
import struct
import subprocess
import sys
import zlib


def fail(text):
    print("demo check failed: " + text)
    sys.exit(1)


def read_png(path):
    """Width, height, colour type, bit depth and the rows of an 8-bit image."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG file")
    at = 8
    chunks = {}
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    raw = zlib.decompress(idat)
    rows = []
    previous = bytearray(width)
    stride = width + 1
    for y in range(height):
        kind = raw[y * stride]
        line = bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            a = line[x - 1] if x > 0 else 0
            b = previous[x]
            c = previous[x - 1] if x > 0 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, colour, depth, rows


def main():
    root, build, out = sys.argv[1:4]
    environment = dict(os.environ, KELVO_DEMO_BUILD=build, KELVO_DEMO_OUT=out)
    run = subprocess.run(["bash", os.path.join(root, "scripts", "demo")], env=environment,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    print(run.stdout)
    if run.returncode != 0:
        fail("the demo ended with status %d" % run.returncode)
    if "WARNING" in run.stdout:
        fail("the JVM warned")

    sys.path.insert(0, os.path.join(root, "scripts"))
    import demo_project as demo
    middle = (demo.INLINES - 1) // 2
    expected_lines = [
        "connected to ",
        "opened project demo",
        "seismic stores: section",
        "traces: %d" % (demo.INLINES * demo.CROSSLINES),
        "keys: INLINE, CROSSLINE",
        "samples per trace: %d, sample rate: %f ms, first time: 0.000000 ms" % (demo.SAMPLES,
                                                                                 demo.INTERVAL_US / 1000.0),
        "inlines: %d to %d" % (demo.FIRST_INLINE, demo.FIRST_INLINE + demo.INLINES - 1),
        "inline %d: traces %d to %d, %d samples from " % (demo.FIRST_INLINE + middle, middle * demo.CROSSLINES,
                                                          (middle + 1) * demo.CROSSLINES - 1,
                                                          demo.CROSSLINES * demo.SAMPLES),
        "by index: the same samples as in the range",
        "image: ",
    ]
    for line in expected_lines:
        if line not in run.stdout:
            fail("missing output: " + line)

    width, height, colour, depth, rows = read_png(os.path.join(out, "section.png"))
    if (width, height, colour, depth) != (demo.CROSSLINES, demo.SAMPLES, 0, 8):
        fail("image %dx%d colour type %d depth %d" % (width, height, colour, depth))
    traces = [demo.trace(middle, c) for c in range(demo.CROSSLINES)]
    scale = max(abs(v) for t in traces for v in t)
    worst = 0
    for c in range(width):
        for k in range(height):
            gray = min(255, max(0, int(127.5 + 127.5 * traces[c][k] / scale + 0.5)))
            worst = max(worst, abs(rows[k][c] - gray))
    if worst > 1:
        fail("pixels differ from the traces by up to %d" % worst)
    print("demo check passed")


if __name__ == "__main__":
    main()
