#!/bin/sh
# Seeds for fuzz-walkmask: room masks written by scenekit, whole and with counts that
# overrun the file or stay inside one word.
# Usage: walkmask.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
mkdir -p "$OUT"
"$BIN/scenekit" msk "$OUT/seed-room" 100 100 647 424 0 0 0 0 747 524 747 524
"$BIN/scenekit" msk "$OUT/seed-empty"
"$BIN/scenekit" msk "$OUT/seed-inline" --counts 32 1 4294967295
"$BIN/scenekit" msk "$OUT/seed-overrun" --counts 392700 12272 1 2 3
"$BIN/scenekit" msk "$OUT/seed-zero" --counts 0 0
