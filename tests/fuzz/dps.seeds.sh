#!/bin/sh
# Seeds for fuzz-dps: routine files of versions 0 to 3 written by scenekit.
# Usage: dps.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
{
    for v in 0 1 2 3; do
        printf 'file v%s.dps %s 7\ngroup 1 2\n' "$v" "$v"
        printf 'step mbreak001.mot 0 4 2 1 0 1 0 0 0 1 5\nstep mbreak002.mot 1 4 2.5\n'
        printf 'group 3 4\n'
    done
} >"$WORK/routines.txt"
"$BIN/scenekit" dps "$WORK/routines.txt" "$WORK/out"
for v in 0 1 2 3; do cp "$WORK/out/v$v.dps" "$OUT/seed-v$v"; done
