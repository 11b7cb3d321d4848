"""Converts IBM System/360 single-precision words to IEEE singles with segyio.

Usage: ibm_to_float.py INPUT OUTPUT
INPUT holds the IBM words as stored on tape (4 bytes each, big-endian);
OUTPUT receives one native IEEE single per word.
"""
import sys

import numpy as np
import segyio
import segyio._segyio  # noqa: F401  (segyio.tools.native reaches the native module through segyio)
import segyio.tools


def main():
    source, target = sys.argv[1], sys.argv[2]
    # segyio takes the raw trace words, bytes as stored in the file.
    words = np.fromfile(source, dtype=np.uintc)
    floats = segyio.tools.native(words, format=segyio.SegySampleFormat.IBM_FLOAT_4_BYTE)
    floats.astype(np.single).tofile(target)


if __name__ == "__main__":
    main()
