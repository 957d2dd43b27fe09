#!/bin/sh
# Seeds for fuzz-mot: motions written by scenekit, with rotation, position and scale keys
# and with matrix keys.
# Usage: mot.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cat >"$WORK/keys.txt" <<'TXT'
length 30
track 0
rot 0 0 0 1 0
rot 15 0 0 1 45
rot 30 0 0 1 90
pos 0 0 1 0
pos 30 0 2 0
scale 0 1 1 1
scale 30 2 2 2
track 3
swing 1 0 0 20 10 0 5
track 9
pos 0 1 1 1
TXT
cat >"$WORK/matrices.txt" <<'TXT'
length 10
track 1
matrix 0 1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1
matrix 10 1 0 0 0 0 1 0 0 0 0 1 0 3 0 0 1
TXT
"$BIN/scenekit" mot "$WORK/keys.txt" "$OUT/seed-keys"
"$BIN/scenekit" mot "$WORK/matrices.txt" "$OUT/seed-matrices"
