#!/usr/bin/env python3
"""Writes the demo's release tree and project (used by scripts/demo).

demo_project.py OUT writes
  OUT/release/SystemFiles/  the attribute definitions and the Kelvo and Rulm
                            translation tables, which keep TRACE, INLINE,
                            CROSSLINE and CMP under their own names, and an
                            empty system-property table and database
                            configuration
  OUT/projects/demo/        the project the data-server stand-in serves:
                            section.sgy, a SEG-Y file (big-endian IEEE
                            samples) of INLINES x CROSSLINES synthetic traces,
                            and section.syf, its trace-header layout
The traces are a few dipping and folded reflectors (Ricker wavelets).
"""
import math
import os
import struct
import sys

INLINES = 5
CROSSLINES = 120
SAMPLES = 250
INTERVAL_US = 4000
FIRST_INLINE = 101
FIRST_CROSSLINE = 1001

DEFINITIONS = """ATTRIBUTESET.SEQUENCE HINT32 1
TRACE HFLOAT32 vector
INLINE HINT32 1
CROSSLINE HINT32 1
CMP HINT32 1
"""
KELVO_TRANSLATIONS = """TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector
INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1
CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1
CMP Hesk(int32()) Local(int32()) CMP HINT32 1
"""
RULM_TRANSLATIONS = """INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1
CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1
CMP Hesk(int32()) Local(int32()) CMP HINT32 1
"""
LAYOUT = """# The demo section: one trace per inline and crossline.
FORMAT RULM
STORECLASS seismic
STORESUBCLASS 3d
KEYNAMES INLINE CROSSLINE
INLINE     iline  trace  189  int4   inline number
CROSSLINE  xline  trace  193  int4   crossline number
CMP        cdp    trace  21   int4   CMP number
"""


def ricker(t, f=22.0):
    a = (math.pi * f * t) ** 2
    return (1.0 - 2.0 * a) * math.exp(-a)


def trace(inline, crossline):
    """The samples of one trace: reflectors whose times vary over the survey."""
    x = crossline / float(CROSSLINES - 1)
    y = inline / float(max(INLINES - 1, 1))
    dt = INTERVAL_US / 1e6
    reflectors = [
        (0.20 + 0.05 * x, 1.0),
        (0.38 + 0.10 * math.sin(math.pi * x) + 0.02 * y, -0.8),
        (0.55 + 0.12 * x - 0.03 * y, 0.7),
        (0.80 - 0.06 * math.cos(2 * math.pi * x), -0.6),
    ]
    samples = []
    for k in range(SAMPLES):
        t = k * dt
        samples.append(sum(r * ricker(t - t0) for t0, r in reflectors))
    return samples


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


def main():
    out = sys.argv[1]
    system = os.path.join(out, "release", "SystemFiles")
    write(os.path.join(system, "AttributeDefTable4.txt"), DEFINITIONS)
    write(os.path.join(system, "KelvoAttributeTranslations3.txt"), KELVO_TRANSLATIONS)
    write(os.path.join(system, "RulmAttributeTranslations3.txt"), RULM_TRANSLATIONS)
    # No system properties and no databases of its own.
    write(os.path.join(system, "SystemPropertyTable2.txt"), "")
    write(os.path.join(system, "DatabaseConfig.ini"), "")
    project = os.path.join(out, "projects", "demo")
    write(os.path.join(project, "section.syf"), LAYOUT)

    text = bytearray(b"\x40" * 3200)  # EBCDIC blanks
    binary = bytearray(400)
    struct.pack_into(">h", binary, 16, INTERVAL_US)
    struct.pack_into(">h", binary, 20, SAMPLES)
    struct.pack_into(">h", binary, 24, 5)  # IEEE floats
    with open(os.path.join(project, "section.sgy"), "wb") as f:
        f.write(text)
        f.write(binary)
        for i in range(INLINES):
            for c in range(CROSSLINES):
                header = bytearray(240)
                struct.pack_into(">i", header, 0, i * CROSSLINES + c + 1)
                struct.pack_into(">i", header, 20, i * CROSSLINES + c + 1)
                struct.pack_into(">h", header, 114, SAMPLES)
                struct.pack_into(">h", header, 116, INTERVAL_US)
                struct.pack_into(">i", header, 188, FIRST_INLINE + i)
                struct.pack_into(">i", header, 192, FIRST_CROSSLINE + c)
                f.write(header)
                f.write(struct.pack(">%df" % SAMPLES, *trace(i, c)))
    print("demo project: %d traces of %d samples in %s" % (INLINES * CROSSLINES, SAMPLES, project))


if __name__ == "__main__":
    main()
