#!/usr/bin/env python3
"""Writes the raw track files of a test disc.

  raw_sectors.py mode1 IN OUT START_LBA [MIN_SECTORS]
      2048-byte sectors of IN (zero-padded to MIN_SECTORS) as 2352-byte Mode 1
      sectors with sync, BCD address (START_LBA + 150 on), EDC and P/Q parity.
  raw_sectors.py mode2 IN OUT START_LBA [MIN_SECTORS]
      The same as Mode 2 Form 1 sectors: subheader, EDC over subheader and data, and P/Q
      parity computed with the header taken as zero.
  raw_sectors.py audio OUT SECTORS SEED [LEAD_IN]
      SECTORS of 16-bit stereo little-endian samples from a fixed generator,
      after LEAD_IN sectors of silence.
"""
import sys

EDC_TABLE = []
for i in range(256):
    e = i
    for _ in range(8):
        e = (e >> 1) ^ (0xD8018001 if e & 1 else 0)
    EDC_TABLE.append(e)

GF_MUL2 = [((i << 1) ^ (0x11D if i & 0x80 else 0)) & 0xFF for i in range(256)]
GF_DIV3 = [0] * 256
for i in range(256):
    GF_DIV3[i ^ GF_MUL2[i]] = i


def edc(data):
    e = 0
    for b in data:
        e = (e >> 8) ^ EDC_TABLE[(e ^ b) & 0xFF]
    return e


def parity(block, major_count, minor_count, major_mult, minor_inc, out_at):
    size = major_count * minor_count
    for major in range(major_count):
        index = (major >> 1) * major_mult + (major & 1)
        a = b = 0
        for _ in range(minor_count):
            t = block[index]
            index += minor_inc
            if index >= size:
                index -= size
            a ^= t
            b ^= t
            a = GF_MUL2[a]
        a = GF_DIV3[GF_MUL2[a] ^ b]
        block[out_at + major] = a
        block[out_at + major + major_count] = a ^ b


def bcd(v):
    return (v // 10) * 16 + v % 10


def sector_head(lba, mode):
    """A raw sector's sync pattern and header: BCD address of lba + 150, then the mode."""
    s = bytearray(2352)
    s[1:11] = b"\xff" * 10
    a = lba + 150
    s[12], s[13], s[14] = bcd(a // 4500), bcd(a // 75 % 60), bcd(a % 75)
    s[15] = mode
    return s


def mode1_sector(user, lba):
    s = sector_head(lba, 1)
    s[16:2064] = user
    s[2064:2068] = edc(s[0:2064]).to_bytes(4, "little")
    block = memoryview(s)[12:]
    tmp = bytearray(block)
    parity(tmp, 86, 24, 2, 86, 2064)
    parity(tmp, 52, 43, 86, 88, 2064 + 172)
    s[12:] = tmp
    return bytes(s)


def mode2_form1_sector(user, lba):
    s = sector_head(lba, 2)
    s[16:24] = b"\0\0\x08\0" * 2  # file 0, channel 0, submode data, coding 0
    s[24:2072] = user
    s[2072:2076] = edc(s[16:2072]).to_bytes(4, "little")
    tmp = bytearray(s[12:])
    tmp[0:4] = b"\0\0\0\0"
    parity(tmp, 86, 24, 2, 86, 2064)
    parity(tmp, 52, 43, 86, 88, 2064 + 172)
    s[16:] = tmp[4:]
    return bytes(s)


def main():
    if sys.argv[1] in ("mode1", "mode2"):
        sector = mode1_sector if sys.argv[1] == "mode1" else mode2_form1_sector
        data = open(sys.argv[2], "rb").read()
        start = int(sys.argv[4])
        count = max((len(data) + 2047) // 2048, int(sys.argv[5]) if len(sys.argv) > 5 else 0)
        data = data.ljust(count * 2048, b"\0")
        with open(sys.argv[3], "wb") as out:
            for i in range(count):
                out.write(sector(data[i * 2048:(i + 1) * 2048], start + i))
    elif sys.argv[1] == "audio":
        sectors, seed = int(sys.argv[3]), int(sys.argv[4])
        lead = int(sys.argv[5]) if len(sys.argv) > 5 else 0
        x = seed & 0xFFFFFFFF or 1
        out = bytearray(lead * 2352)
        for i in range(sectors * 588):
            # A slow sine-like ramp plus noise, so FLAC and LZMA both have work to do.
            x ^= (x << 13) & 0xFFFFFFFF
            x ^= x >> 17
            x ^= (x << 5) & 0xFFFFFFFF
            left = ((i * 37) % 20000 - 10000 + (x & 0xFF)) & 0xFFFF
            right = ((i * 53) % 16000 - 8000 + ((x >> 8) & 0x3F)) & 0xFFFF
            out += left.to_bytes(2, "little") + right.to_bytes(2, "little")
        open(sys.argv[2], "wb").write(out)
    else:
        sys.exit("usage: raw_sectors.py mode1|mode2|audio ...")


if __name__ == "__main__":
    main()
