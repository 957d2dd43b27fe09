#!/bin/sh
# Seeds for fuzz-eftlist: the sample pack's model and texture lists written by scenekit,
# one with single-word and blank lines, and one past the 256 rows.
# Usage: eftlist.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
"$BIN/scenekit" eftlist "$HERE/../../sample/3DEft/xmesh.txt" "$OUT/seed-xmesh"
"$BIN/scenekit" eftlist "$HERE/../../sample/3DEft/generic.txt" "$OUT/seed-generic"
printf '0 spark extra words\r\n1\r\n\r\n   \n2 flake\n' >"$OUT/seed-mixed"
i=0
while [ $i -lt 260 ]; do
    echo "$i row$i"
    i=$((i + 1))
done >"$WORK/long.txt"
cp "$WORK/long.txt" "$OUT/seed-long"
