#!/bin/sh
# Seeds for fuzz-replay: replay files of every version written by replaykit, whole and
# damaged in each way it knows, and the whole-song test's replay when it has been saved
# (ZOR_REPLAY_SEED). Each seed starts with the date byte of the fuzz target.
# Usage: replay.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

for version in 0 1 2 3 4; do
    cat >"$WORK/v$version.txt" <<TXT
version $version
mode 0
date 8 3 20 20 15 3
start 1500
player 0 Ann 0 1000004
player 1 Ben 1
record 0 0 1 0 3.0 0 1000
record 0 0 2 768 2.5 900 1000
record 1 0 1 0 3.0 0 1000
event 22 0 4000 8000 1 2 0
event 23 0 12000 0 0 0 0
event 7 255 20000 0 0 0 0
TXT
    for damage in none short hugerounds badplace hugecount hugeevents; do
        printf '\001' >"$OUT/seed-v$version-$damage"
        "$BIN/replaykit" "$WORK/v$version.txt" "$WORK/out.rec" $damage
        cat "$WORK/out.rec" >>"$OUT/seed-v$version-$damage"
    done
done
if [ -n "${ZOR_REPLAY_SEED:-}" ] && [ -f "$ZOR_REPLAY_SEED" ]; then
    printf '\001' >"$OUT/seed-wholesong"
    cat "$ZOR_REPLAY_SEED" >>"$OUT/seed-wholesong"
fi
