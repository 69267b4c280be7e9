#!/usr/bin/python3
"""Compares two 32-bit float WAV files sample for sample.

usage: compare-wavs.py A.wav B.wav TOLERANCE
Prints whether they are byte-identical, or their largest difference; fails
when the sample counts differ or a difference exceeds the tolerance.
"""
import struct
import sys


def samples(path):
    data = open(path, "rb").read()
    offset = 12
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack("<I", data[offset + 4:offset + 8])[0]
        if chunk == b"data":
            body = data[offset + 8:offset + 8 + size]
            return struct.unpack("<%df" % (len(body) // 4), body)
        offset += 8 + size + (size & 1)
    raise SystemExit("FAIL: %s has no data chunk" % path)


def main():
    a_path, b_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    if open(a_path, "rb").read() == open(b_path, "rb").read():
        print("identical: %s" % b_path)
        return 0
    a, b = samples(a_path), samples(b_path)
    if len(a) != len(b):
        print("FAIL: %s has %d samples, %s %d" % (a_path, len(a), b_path, len(b)))
        return 1
    worst = max(abs(x - y) for x, y in zip(a, b))
    verdict = "within" if worst <= tolerance else "FAIL: beyond"
    print("%s %g: %s differs by at most %g" % (verdict, tolerance, b_path, worst))
    return 0 if worst <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
