#!/usr/bin/env python3
"""Writes the sources of the schema-1 archive fixture into a folder, from examples/sample.kss.

    make_schema1_sources.py examples/sample.kss OUTDIR

pass-a.kss   beacons 1-6, each after a KISS timestamp frame (type 9, milliseconds since 1970
             big-endian), 30 s apart from 2024-05-03T07:38:56.077Z, and one other frame
pass-b.kss   beacons 4-9 without reception times
frames.txt   a SatNOGS DB frame export of beacons 8-11, newest first, and one line that is
             not a frame line
data_4711_2024-05-03T08-10-00   a SatNOGS network data file: beacon 12 as a raw frame
"""
import os
import sys

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD


def unescape(body):
    return body.replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")


def kiss(content):
    out = bytearray([FEND])
    for b in content:
        if b == FEND:
            out += bytes([FESC, TFEND])
        elif b == FESC:
            out += bytes([FESC, TFESC])
        else:
            out.append(b)
    out.append(FEND)
    return bytes(out)


def main():
    sample, outdir = sys.argv[1], sys.argv[2]
    frames = [unescape(p) for p in open(sample, "rb").read().split(b"\xc0") if p]
    beacons = [f for f in frames if len(f) == 252]
    other = next(f for f in frames if len(f) != 252)
    start = 1714721936077  # 2024-05-03T07:38:56.077Z
    a = bytearray()
    for i, beacon in enumerate(beacons[0:6]):
        a += kiss(bytes([0x09]) + (start + 30000 * i).to_bytes(8, "big"))
        a += kiss(beacon)
        if i == 2:
            a += kiss(other)
    b = b"".join(kiss(beacon) for beacon in beacons[3:9])
    lines = []
    for i, beacon in enumerate(beacons[7:11]):
        seconds = 1714722500 + 30 * i  # 2024-05-03T07:48:20Z on
        stamp = __import__("time").strftime("%Y-%m-%d %H:%M:%S", __import__("time").gmtime(seconds))
        lines.append(stamp + "|" + beacon[1:].hex().upper() + "\r\n")
    lines.insert(2, "not a frame line\r\n")
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "pass-a.kss"), "wb") as f:
        f.write(a)
    with open(os.path.join(outdir, "pass-b.kss"), "wb") as f:
        f.write(b)
    with open(os.path.join(outdir, "frames.txt"), "w", newline="") as f:
        f.write("".join(reversed(lines)))
    with open(os.path.join(outdir, "data_4711_2024-05-03T08-10-00"), "wb") as f:
        f.write(beacons[11][1:])


main()
