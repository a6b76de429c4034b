#!/usr/bin/env bash
# Builds a three-track GD-ROM test disc from an IP.BIN and a file tree:
#
#   make_test_disc.sh IP_BIN TREE_DIR OUT_DIR [NAME=CODECS[@HUNKBYTES] ...]
#
# OUT_DIR receives
#   data.iso     the ISO 9660 filesystem (2048-byte sectors, LBAs from 45000,
#                IP.BIN in its first 16 sectors)
#   track01.bin  300 raw Mode 1 sectors at LBA 0 (single-density data)
#   track02.raw  302 audio sectors at LBA 450 (little-endian samples)
#   track02.bin  the same audio after a 150-sector silent pregap (for the cue)
#   track03.bin  data.iso as raw Mode 1 sectors at LBA 45000
#   disc.gdi, disc.cue   track lists of the disc
#   disc.chd     chdman createcd of disc.gdi with chdman's default codecs
#   NAME.chd     one more CHD per argument, e.g. zl=cdzl or big=cdlz,cdzl@78336
#                ("none" makes an uncompressed one)
# Needs xorriso, chdman (mame-tools) and python3.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 IP_BIN TREE_DIR OUT_DIR [NAME=CODECS[@HUNKBYTES] ...]" >&2
    exit 2
fi
ipbin=$1 tree=$2 out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

xorriso -as mkisofs -quiet -V KORVID_TEST -l -C 0,45000 -G "$ipbin" \
    -o "$out/data.iso" "$tree" 2>/dev/null
python3 "$here/raw_sectors.py" mode1 "$out/data.iso" "$out/track03.bin" 45000
printf 'single-density area of the test disc\n' >"$out/track01.txt"
python3 "$here/raw_sectors.py" mode1 "$out/track01.txt" "$out/track01.bin" 0 300
rm -f "$out/track01.txt"
python3 "$here/raw_sectors.py" audio "$out/track02.raw" 302 12345
python3 "$here/raw_sectors.py" audio "$out/track02.bin" 302 12345 150

cat >"$out/disc.gdi" <<GDI
3
1 0 4 2352 track01.bin 0
2 450 0 2352 track02.raw 0
3 45000 4 2352 track03.bin 0
GDI
cat >"$out/disc.cue" <<CUE
REM SINGLE-DENSITY AREA
FILE "track01.bin" BINARY
  TRACK 01 MODE1/2352
    INDEX 01 00:00:00
FILE "track02.bin" BINARY
  TRACK 02 AUDIO
    INDEX 00 00:00:00
    INDEX 01 00:02:00
REM HIGH-DENSITY AREA
FILE "track03.bin" BINARY
  TRACK 03 MODE1/2352
    INDEX 01 00:00:00
CUE

chd() {
    local name=$1 spec=$2 codecs hunk args=()
    codecs=${spec%@*}
    [ "$codecs" != "$spec" ] && hunk=${spec#*@} && args+=(-hs "$hunk")
    [ -n "$codecs" ] && args+=(-c "$codecs")
    chdman createcd -i "$out/disc.gdi" -o "$out/$name.chd" -f "${args[@]}" >/dev/null 2>&1 ||
        { echo "chdman createcd failed for $name ($spec)" >&2; exit 1; }
}
chd disc ""
for variant in "$@"; do
    chd "${variant%%=*}" "${variant#*=}"
done
