#!/usr/bin/env python3
"""Writes OUT/ip.bin and OUT/tree/, the source of the disc-image tests' test disc.

  make_sample_source.py OUT [SCALE]   (SCALE multiplies the larger files' sizes)
"""
import os
import sys

out = sys.argv[1]
scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
tree = os.path.join(out, "tree")


def pattern(size, seed):
    x = seed
    data = bytearray()
    while len(data) < size:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        data += ((x >> 8) & 0xFFFF).to_bytes(2, "little")
    return bytes(data[:size])


files = {
    "1ST_READ.BIN": pattern(150000 * scale, 1),
    "README.TXT": b"test disc\n" * 40,
    "DATA/TEXT.TXT": b"".join(b"line %d of a compressible file\n" % i for i in range(200 * scale)),
    "EMPTY.BIN": b"",
    "DATA/STAGE1.BIN": pattern(5000, 2),
    "DATA/STAGE2.BIN": pattern(4096, 3),
    "DATA/SUB/DEEP/NOTE.TXT": b"nested\n",
    "MUSIC/TRACK.ADX": pattern(6000 * scale, 4),
}
for rel, data in files.items():
    path = os.path.join(tree, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

ip = bytearray(b" " * 256) + bytearray(32768 - 256)
ip[0x00:0x10] = b"KORVID TEST DISC"
ip[0x60:0x70] = b"1ST_READ.BIN    "
ip[0x80:0x90] = b"KORVID TEST     "
with open(os.path.join(out, "ip.bin"), "wb") as f:
    f.write(ip)
