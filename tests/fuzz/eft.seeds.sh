#!/bin/sh
# Seeds for fuzz-eft: effect files written by scenekit (a version-2 and a version-3 one,
# with a tree of roots and links).
# Usage: eft.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cat >"$WORK/v2.txt" <<'TXT'
version 2
emitter 0
set 0x4 i32 1
set 0x30 i32 2
set 0x38 i32 20
set 0x50 f32 0 1 0
set 0x80 f32 1 1 1
set 0x2AC f32 2 0 231 480 231
emitter 1
set 0x4 i32 65538
set 0x30 i32 1
set 0x38 i32 -5
set 0xD8 i32 3
set 0xDC i32 1
set 0xEC f32 4
root 0 2
link 0 1
TXT
cat >"$WORK/v3.txt" <<'TXT'
version 3
emitter 0
set 0x4 i32 8
set 0x30 i32 1
set 0x38 i32 30
set 0x87C i32 12
set 0x880 f32 1 2 0 1
root 0 0
names 2
default 1 2 3 0 90 0 1 1 1
TXT
for f in v2 v3; do "$BIN/scenekit" eft "$WORK/$f.txt" "$OUT/seed-$f"; done
