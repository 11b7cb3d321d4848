"""SEG-Y files written and read by segyio, for the peer tests of the SEG-Y headers.

Usage:
  segyio_peer.py write DIR
      writes DIR/big1.sgy, big5.sgy, little1.sgy and little5.sgy: 3 traces of
      25 samples in that byte order and sample format (1 IBM, 5 IEEE), with
      every binary-header field up to the vibratory polarity set (the sample
      interval to 40000 microseconds) and the trace-header fields listed in
      TRACE_FIELDS set, all to non-zero values.
  segyio_peer.py dump OUT ENDIAN FILE
      writes to OUT what segyio reads from FILE (ENDIAN big or little), one
      value a line:
        bin BYTE VALUE           binary-header field at file byte BYTE (1-based)
        trace I BYTE VALUE       trace-header field of trace I (from 0) at
                                 byte BYTE of the trace header (1-based)
        raw I OFFSET VALUE       the signed 32-bit integer in the file's byte
                                 order at 0-based OFFSET of trace I's header,
                                 for fields segyio does not name
        samples N
  segyio_peer.py ibm FILE
      writes FILE, big-endian with sample format 1 (IBM floats): IBM_TRACES
      traces of IBM_SAMPLES samples, float32 values of both signs and of
      magnitudes from 1e-30 to 1e30 (fixed seed), which segyio codes as IBM.
  segyio_peer.py floats OUT FILE
      writes to OUT the samples segyio reads from the big-endian FILE, one
      a line as the 8 hexadecimal digits of the float's bits.
"""
import sys

import numpy as np
import segyio

BIN_FIELDS = [
    "JobID", "LineNumber", "ReelNumber", "Traces", "AuxTraces", "Interval", "IntervalOriginal",
    "Samples", "SamplesOriginal", "Format", "EnsembleFold", "SortingCode", "VerticalSum",
    "SweepFrequencyStart", "SweepFrequencyEnd", "SweepLength", "Sweep", "SweepChannel",
    "SweepTaperStart", "SweepTaperEnd", "Taper", "CorrelatedTraces", "BinaryGainRecovery",
    "AmplitudeRecovery", "MeasurementSystem", "ImpulseSignalPolarity", "VibratoryPolarity",
]

# Trace-header bytes (1-based) with the value written for trace i.
TRACE_FIELDS = {
    5: lambda i: 1001 + i,               # TRACE_SEQUENCE_FILE
    9: lambda i: -70000 - i,             # FieldRecord
    13: lambda i: i + 1,                 # TraceNumber
    17: lambda i: 123456789 + i,         # EnergySourcePoint
    21: lambda i: 2000000000 + i,        # CDP
    25: lambda i: 3 * i + 1,             # CDP_TRACE
    71: lambda i: -100 - i,              # SourceGroupScalar (2 bytes)
    73: lambda i: -1234567 - i,          # SourceX
    77: lambda i: 7654321 + i,           # SourceY
    81: lambda i: -1000000 - i,          # GroupX
    85: lambda i: 1000000 + i,           # GroupY
    115: lambda i: 25,                   # TRACE_SAMPLE_COUNT (2 bytes)
    181: lambda i: 600000 + i,           # CDP_X
    185: lambda i: -600000 - i,          # CDP_Y
    189: lambda i: 1200 + i,             # INLINE_3D
    193: lambda i: 3400 + i,             # CROSSLINE_3D
    197: lambda i: 0x01020304 + i,       # ShotPoint
    201: lambda i: -300 - i,             # ShotPointScalar (2 bytes)
    203: lambda i: 0x0708 + i,           # TraceValueMeasurementUnit (2 bytes)
    205: lambda i: 0x0A0B0C0D + i,       # TransductionConstantMantissa
}

RAW_OFFSETS = [197, 201]
NSAMPLES = 25
NTRACES = 3


def write(directory):
    for endian in ("big", "little"):
        for fmt in (1, 5):
            spec = segyio.spec()
            spec.format = fmt
            spec.samples = list(range(NSAMPLES))
            spec.tracecount = NTRACES
            spec.endian = endian
            with segyio.create("%s/%s%d.sgy" % (directory, endian, fmt), spec) as f:
                values = {getattr(segyio.BinField, name): 11 * (k + 1) for k, name in enumerate(BIN_FIELDS)}
                values[segyio.BinField.JobID] = -123456
                values[segyio.BinField.LineNumber] = 0x01020304
                values[segyio.BinField.ReelNumber] = 2000000002
                values[segyio.BinField.AuxTraces] = -2
                values[segyio.BinField.Interval] = 40000
                values[segyio.BinField.Samples] = NSAMPLES
                values[segyio.BinField.Format] = fmt
                f.bin.update(values)
                for i in range(NTRACES):
                    f.header[i] = {byte: value(i) for byte, value in TRACE_FIELDS.items()}
                    f.trace[i] = np.linspace(-1.5, 2.5, NSAMPLES, dtype=np.float32) * (i + 1)


def dump(out, endian, path):
    lines = []
    with segyio.open(path, ignore_geometry=True, strict=False, endian=endian) as f:
        for name in BIN_FIELDS:
            field = getattr(segyio.BinField, name)
            lines.append("bin %d %d" % (field, f.bin[field]))
        nsamples = len(f.samples)
        lines.append("samples %d" % nsamples)
        for i in range(f.tracecount):
            header = f.header[i]
            for byte in TRACE_FIELDS:
                lines.append("trace %d %d %d" % (i, byte, header[byte]))
    with open(path, "rb") as raw:
        data = raw.read()
    for i in range(NTRACES):
        start = 3600 + i * (240 + 4 * nsamples)
        for offset in RAW_OFFSETS:
            value = int.from_bytes(data[start + offset:start + offset + 4], endian, signed=True)
            lines.append("raw %d %d %d" % (i, offset, value))
    with open(out, "w") as target:
        target.write("\n".join(lines) + "\n")


IBM_TRACES = 4
IBM_SAMPLES = 500


def ibm(path):
    rng = np.random.default_rng(36)
    spec = segyio.spec()
    spec.format = 1
    spec.samples = list(range(IBM_SAMPLES))
    spec.tracecount = IBM_TRACES
    spec.endian = "big"
    with segyio.create(path, spec) as f:
        for i in range(IBM_TRACES):
            magnitudes = 10.0 ** rng.uniform(-30, 30, IBM_SAMPLES)
            signs = rng.choice([-1.0, 1.0], IBM_SAMPLES)
            values = (magnitudes * signs).astype(np.float32)
            values[:4] = [1.0, -1.0, 0.1, 0.0]
            f.trace[i] = values


def floats(out, path):
    with segyio.open(path, ignore_geometry=True, strict=False, endian="big") as f:
        lines = ["%08x" % int(v) for i in range(f.tracecount) for v in f.trace[i].view(np.uint32)]
    with open(out, "w") as target:
        target.write("\n".join(lines) + "\n")


def main():
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "ibm":
        ibm(sys.argv[2])
    elif sys.argv[1] == "floats":
        floats(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
