#!/usr/bin/env python3
"""Writes the source of the test disc: OUT/ip.bin and the file tree OUT/tree/.

  make_disc_source.py BOOT_BIN OUT

The tree holds the boot file under the name IP.BIN gives and DATA/TESTDATA.BIN, whose bytes
the guest program recomputes (data_byte in testdisc.h) after finding the file on the disc.
"""
import os
import shutil
import sys

BOOT_NAME = "1ST_READ.BIN"
DATA_PATH = "DATA/TESTDATA.BIN"
DATA_SIZE = 14000
DATA_SEED = 0x1234


def data_bytes(size, seed):
    x = seed
    out = bytearray(size)
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def field(text, size):
    raw = text.encode("ascii")
    assert len(raw) <= size
    return raw + b" " * (size - len(raw))


def ip_bin():
    # The 32 KB system area: the header the boot reads, then zeros.
    ip = bytearray(32768)
    header = (field("SEGA SEGAKATANA", 16) + field("KORVID", 16) +
              field("0000 CD-ROM1/1", 16) + field("JUE", 8) + field("E000F10", 8) +
              field("T-00000", 10) + field("V1.000", 6) + field("20260101", 16) +
              field(BOOT_NAME, 16) + field("KORVID TEST", 16) + field("KORVID TEST DISC", 128))
    assert len(header) == 256
    ip[0:256] = header
    return bytes(ip)


def main():
    boot, out = sys.argv[1], sys.argv[2]
    tree = os.path.join(out, "tree")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(tree, "DATA"))
    shutil.copyfile(boot, os.path.join(tree, BOOT_NAME))
    with open(os.path.join(tree, DATA_PATH), "wb") as f:
        f.write(data_bytes(DATA_SIZE, DATA_SEED))
    with open(os.path.join(out, "ip.bin"), "wb") as f:
        f.write(ip_bin())


if __name__ == "__main__":
    main()
