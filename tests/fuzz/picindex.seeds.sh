#!/bin/sh
# Seeds for the UI picture index fuzz target: the index files of the sample's UI folders,
# drawn by makeui, each folder as <pid length><ani length><pid.dat><ani.dat><ann.dat>.
# Usage: picindex.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
CORPUS="$2"
SOURCES="$(cd "$(dirname "$0")/../../sample/UI" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$CORPUS"
"$BIN/makeui" "$WORK/UI" "$SOURCES"/*.txt >/dev/null
# A little-endian u32 as four bytes.
word() {
    for shift in 0 8 16 24; do
        printf "\\$(printf %03o $((($1 >> shift) & 255)))"
    done
}
# Folders nest (BG\BG_Lobby): every folder holding an index is a seed.
find "$WORK/UI" -name pid.dat | sort | while read -r index; do
    folder=$(dirname "$index")
    name=$(echo "${folder#"$WORK"/UI/}" | tr / _)
    pid=$(wc -c <"$folder/pid.dat")
    ani=$(wc -c <"$folder/ani.dat")
    {
        word "$pid"
        word "$ani"
        cat "$folder/pid.dat" "$folder/ani.dat" "$folder/ann.dat"
    } >"$CORPUS/seed-$name"
done
