#!/usr/bin/env bash
# Writes the CHD seeds beside the committed ones in corpus/chd (run by hand; the files are
# committed): an uncompressed file with its raw map, a GD-ROM with its track metadata and
# padding, and CD frames whose sync and parity chdman stripped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sectors="python3 $here/../../../tests/console/disc/raw_sectors.py"
out=$here/corpus/chd
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 8192 /dev/zero | tr '\0' 'r' >raw.iso
$sectors mode1 raw.iso raw.bin 0
printf 'FILE "raw.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >raw.cue
chdman createcd -i raw.cue -o "$out/rawmap.chd" -f -c none -hs 2448 >/dev/null 2>&1

head -c 2048 /dev/zero >zero.iso
$sectors mode1 zero.iso g1.bin 0 150
$sectors audio g2.raw 4 7
$sectors mode1 zero.iso g3.bin 45000 150
printf '3\n1 0 4 2352 g1.bin 0\n2 300 0 2352 g2.raw 0\n3 45000 4 2352 g3.bin 0\n' >gd.gdi
chdman createcd -i gd.gdi -o "$out/gdrom.chd" -f >/dev/null 2>&1

python3 -c 'import sys; sys.stdout.buffer.write(b"".join(b"sector %04d of the seed\n" % i for i in range(12000))[:128 * 2048])' >ecc.iso
$sectors mode1 ecc.iso ecc.bin 0 128
printf 'FILE "ecc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >ecc.cue
chdman createcd -i ecc.cue -o "$out/ecc.chd" -f -c cdzl >/dev/null 2>&1
# chdman leaves the checksums of an uncompressed file empty, so that one it cannot verify.
for f in gdrom ecc; do chdman verify -i "$out/$f.chd" >/dev/null 2>&1; done
