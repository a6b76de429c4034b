#!/usr/bin/env bash
# Builds a CD-ROM XA test image whose tracks are separated by gaps, as gaps.cue with its files
# and gaps.chd (chdman's default codecs):
#   track 1  ISO 9660 from TREE_DIR as raw Mode 2 Form 1 sectors
#   track 2  audio after a 150-sector pregap stored in its file (INDEX 00), then a POSTGAP
#   track 3  audio after a PREGAP line (not in the file)
#   make_gap_cd.sh TREE_DIR OUT_DIR
set -euo pipefail
tree=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
xorriso -as mkisofs -quiet -V KORVID_XA -l -o "$out/gaps_data.iso" "$tree" 2>/dev/null
python3 "$here/raw_sectors.py" mode2 "$out/gaps_data.iso" "$out/gaps_data.bin" 0
python3 "$here/raw_sectors.py" audio "$out/gaps_audio1.bin" 300 4242 150
python3 "$here/raw_sectors.py" audio "$out/gaps_audio2.bin" 400 99
cat >"$out/gaps.cue" <<CUE
FILE "gaps_data.bin" BINARY
  TRACK 01 MODE2/2352
    INDEX 01 00:00:00
FILE "gaps_audio1.bin" BINARY
  TRACK 02 AUDIO
    INDEX 00 00:00:00
    INDEX 01 00:02:00
    POSTGAP 00:01:00
FILE "gaps_audio2.bin" BINARY
  TRACK 03 AUDIO
    PREGAP 00:02:00
    INDEX 01 00:00:00
CUE
chdman createcd -i "$out/gaps.cue" -o "$out/gaps.chd" -f >/dev/null 2>&1 ||
    { echo "chdman createcd failed for gaps.chd" >&2; exit 1; }
chdman verify -i "$out/gaps.chd" >/dev/null 2>&1 ||
    { echo "chdman verify failed for gaps.chd" >&2; exit 1; }
