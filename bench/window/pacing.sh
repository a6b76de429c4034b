#!/bin/sh
# The windowed run's own pacing report as a benchmark: the test disc shown in a window for 600
# frames at scale 1 with throttling, on an X server of its own unless a display is given.
# Usage: pacing.sh PROGRAM CONFIG DISC [more program options]
set -eu
program=$1 config=$2 disc=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/korvid-pacing.XXXXXX")
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
wrap=""
[ -n "${DISPLAY:-}" ] || wrap="$here/../../tests/support/xvfb/with-display"
cd "$work"
XDG_DATA_HOME="$work/data" $wrap "$program" --interpret --window --max-frames 600 \
    --config "$config" --disc "$disc" --vmu "$work/card.bin" "$@" >out.txt 2>err.txt || true
grep -E '^(pacing|window: presenting|stop:|host:)' out.txt || { cat err.txt >&2; exit 1; }
