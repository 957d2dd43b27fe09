#!/bin/sh
# Seeds for fuzz-noteboard: the sample chart made by chartmaker, its header followed by the
# chart file.
# Usage: noteboard.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
SRC=$(dirname "$0")/../../sample/music
"$BIN/chartmaker" chart "$SRC/vktm0001.txt" "$WORK/chart.vgn" "$WORK/chart.hdr"
cat "$WORK/chart.hdr" "$WORK/chart.vgn" > "$OUT/seed-song1"
