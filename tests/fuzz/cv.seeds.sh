#!/bin/sh
# Seeds for fuzz-cv: camera files of every version written by scenekit.
# Usage: cv.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cat >"$WORK/cameras.txt" <<'TXT'
orbit v2.cv 2 1000 4 100 50 -30 30 20
orbit v3.cv 3 1000 5 100 50 -30 30 20
dolly v4.cv 4 800 3 0 50 -200 0 40 -100 30
shot shot.cv 500 0 40 -100 0 30 0
TXT
"$BIN/scenekit" cameras "$WORK/cameras.txt" "$WORK/out"
for f in v2 v3 v4 shot; do cp "$WORK/out/$f.cv" "$OUT/seed-$f"; done
