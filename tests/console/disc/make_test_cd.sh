#!/usr/bin/env bash
# Builds a CD test image: an ISO 9660 data track (MODE1/2048) from TREE_DIR and an audio
# track, as cd.cue with its files, cd.chd with chdman's default codecs, and one NAME.chd
# per further argument (as make_test_disc.sh takes them).
#   make_test_cd.sh TREE_DIR OUT_DIR [AUDIO_SECTORS [NAME=CODECS[@HUNKBYTES] ...]]
set -euo pipefail
tree=$1 out=$2 audio=${3:-400}
shift $(($# < 3 ? $# : 3))
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
xorriso -as mkisofs -quiet -V KORVID_CD -l -o "$out/cd_data.iso" "$tree" 2>/dev/null
python3 "$here/raw_sectors.py" audio "$out/cd_audio.bin" "$audio" 777
cat >"$out/cd.cue" <<CUE
FILE "cd_data.iso" BINARY
  TRACK 01 MODE1/2048
    INDEX 01 00:00:00
FILE "cd_audio.bin" BINARY
  TRACK 02 AUDIO
    INDEX 01 00:00:00
CUE
chd() {
    local name=$1 spec=$2 codecs hunk args=()
    codecs=${spec%@*}
    [ "$codecs" != "$spec" ] && hunk=${spec#*@} && args+=(-hs "$hunk")
    [ -n "$codecs" ] && args+=(-c "$codecs")
    chdman createcd -i "$out/cd.cue" -o "$out/$name.chd" -f "${args[@]}" >/dev/null 2>&1 ||
        { echo "chdman createcd failed for $name ($spec)" >&2; exit 1; }
}
chd cd ""
for variant in "$@"; do
    chd "${variant%%=*}" "${variant#*=}"
done
