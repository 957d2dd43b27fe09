#!/bin/sh
# Seeds for fuzz-chart: charts written by chartmaker. A first byte with bit 7 set carries
# a plain payload (written with seeds 0, which leave the bytes alone), otherwise the 84-byte
# header and the file. See tests/fuzz/chart.cpp for the option bits.
# Usage: chart.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

cat >"$WORK/basic.txt" <<'TXT'
tempo 120
difficulty 0
last 3
record 0 9 1000
record 0 2 5 - - -
record 1 0 F0.75
record 1 1 - F150
record 1 3 - 6 - 7
record 2 5 L7 - E7 -
record 3 2 1 1 1 1
record 3 3 1 - 1 -
record 3 4 1 - 1 -
record 3 8 2 - 2 2
record 3 20 K3
difficulty 1
last 1
record 1 4 2
TXT
cat >"$WORK/drum.txt" <<'TXT'
kind newGn
song name=vktm0001d.ng id=1
tempo 90
difficulty 0
last 1
record 0 9 1000
record 0 2 L507 - E507 - 3 - 4 -
record 1 2 L506 E505 L505 E505
record 1 3 4
TXT

seed() { # <name> <option byte (octal)> <source>
    "$BIN/chartmaker" chart "$3" "$WORK/$1.chart" "$WORK/$1.header"
    { printf "\\$2"; cat "$WORK/$1.header" "$WORK/$1.chart"; } >"$OUT/seed-$1"
}
plain() { # <name> <option byte (octal)> <source>: seeds 0 leave the payload plain
    { printf 'seeds 0 0\nkind gn\n'; grep -v '^kind\|^seeds' "$3"; } >"$WORK/$1.txt"
    "$BIN/chartmaker" chart "$WORK/$1.txt" "$WORK/$1.payload"
    { printf "\\$2"; cat "$WORK/$1.payload"; } >"$OUT/seed-$1"
}
seed basic 000 "$WORK/basic.txt"
seed drum 002 "$WORK/drum.txt"
plain basic-plain 200 "$WORK/basic.txt"
plain moveup-plain 201 "$WORK/basic.txt"
plain drum-plain 202 "$WORK/drum.txt"
plain mirror-plain 210 "$WORK/basic.txt"
plain marks5-plain 220 "$WORK/basic.txt"
plain marks6-plain 240 "$WORK/basic.txt"
plain tutorial-plain 203 "$WORK/basic.txt"
