#!/bin/sh
# Seeds for fuzz-dresstables: the sample's three tables written by charkit, each behind
# the byte that picks its format.
# Usage: dresstables.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
SAMPLE="$(cd "$(dirname "$0")/../../sample/Avatar" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
"$BIN/charkit" dress "$SAMPLE/dresstables.txt" "$WORK"
{ printf '\000'; cat "$WORK/dress.txt"; } >"$OUT/seed-dress"
{ printf '\001'; cat "$WORK/petdress.txt"; } >"$OUT/seed-petdress"
{ printf '\002'; cat "$WORK/petheadear.txt"; } >"$OUT/seed-petheadear"
