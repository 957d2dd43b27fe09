#!/bin/sh
# Seeds for fuzz-configdat: config.dat files written by zorcfg (three bytes, two bytes),
# a one-byte file and the missing file (see tests/fuzz/configdat.cpp).
# Usage: configdat.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
mkdir -p "$OUT"
"$BIN/zorcfg" configdat "$OUT/seed-windowed" 0 0 1
"$BIN/zorcfg" configdat "$OUT/seed-full" 1 1 0
"$BIN/zorcfg" configdat "$OUT/seed-two" 1 0
printf '\002' >"$OUT/seed-one"
printf '\000' >"$OUT/seed-missing"
