#!/usr/bin/env python3
"""Writes the BIOS tests' disc source: OUT/ip.bin (32 KB) and OUT/tree/DATA.BIN."""
import os
import sys


def pattern(n, seed):
    return bytes(((i * 2654435761 + seed) >> 11) & 0xFF for i in range(n))


out = sys.argv[1]
os.makedirs(os.path.join(out, "tree"), exist_ok=True)
ip = bytearray(pattern(32768, 17))
ip[0:16] = b"SEGA SEGAKATANA "
with open(os.path.join(out, "ip.bin"), "wb") as f:
    f.write(ip)
with open(os.path.join(out, "tree", "DATA.BIN"), "wb") as f:
    f.write(pattern(10000, 99))
