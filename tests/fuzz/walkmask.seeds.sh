#!/bin/sh
# Seeds for fuzz-walkmask: room masks written by charkit, whole, cut short (counts that
# overrun the file) and reduced to one inline word.
# Usage: walkmask.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
mkdir -p "$OUT"
"$BIN/charkit" mask "$OUT/seed-room" -200,-150,200,150 300,200,400,260
"$BIN/charkit" mask "$OUT/seed-edge" -444,-262,-400,-200 300,250,303,262
head -c 1000 "$OUT/seed-room" >"$OUT/seed-short"
# One word: bit count 32, word count 1, the unused word, then the word.
printf '\040\000\000\000\001\000\000\000\000\000\000\000\377\000\377\000' >"$OUT/seed-inline"
