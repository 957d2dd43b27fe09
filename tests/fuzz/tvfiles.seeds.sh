#!/bin/sh
# Seeds for fuzz-tvfiles: replay files of every version written by replaykit, whole and
# short, each after a screenshot name (a name on the pattern and one off it). Each seed
# starts with the name's length.
# Usage: tvfiles.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

for version in 0 3 4; do
    cat >"$WORK/v$version.txt" <<TXT
version $version
mode 0
date 9 12 31 23 59 58
start 1500
player 0 Ann 0 1000004
record 0 0 1 0 3.0 0 1000
TXT
    for damage in none short; do
        "$BIN/replaykit" "$WORK/v$version.txt" "$WORK/out.rec" $damage
        for name in 20091231_235959.bmp holiday.bmp; do
            printf "\\$(printf '%03o' ${#name})$name" >"$OUT/seed-v$version-$damage-${name%%.*}"
            head -c 188 "$WORK/out.rec" >>"$OUT/seed-v$version-$damage-${name%%.*}"
        done
    done
done
