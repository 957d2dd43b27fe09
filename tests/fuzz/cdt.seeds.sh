#!/bin/sh
# Seeds for fuzz-cdt: camera lists written by scenekit.
# Usage: cdt.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cat >"$WORK/cameras.txt" <<'TXT'
list three.cdt a.cv:0:1 b.cv:x:0 c.cv
list one.cdt Couple\TakePhoto.cv
list none.cdt
TXT
"$BIN/scenekit" cameras "$WORK/cameras.txt" "$WORK/out"
for f in three one none; do cp "$WORK/out/$f.cdt" "$OUT/seed-$f"; done
