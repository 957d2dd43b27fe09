#!/bin/sh
# Seeds for fuzz-replay: replay files of every version written by replaykit, whole and
# damaged in each way it knows, and the whole-song test's replay when it has been saved
# (ZOR_REPLAY_SEED). Each seed starts with the fuzz target's form byte: \001 reads; \101
# also plays (\301 with the later date), \141 films too. The played ones are a few
# versions, a team, a couple, a match and a pet game, and the sample pack's replay.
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
    # Played ones take a few seconds each: no magic, version 3 on both sides of its date,
    # version 4.
    "$BIN/replaykit" "$WORK/v$version.txt" "$WORK/out.rec"
    case $version in
    0 | 4) { printf '\101'; cat "$WORK/out.rec"; } >"$OUT/play-v$version" ;;
    3)
        { printf '\101'; cat "$WORK/out.rec"; } >"$OUT/play-v3"
        { printf '\301'; cat "$WORK/out.rec"; } >"$OUT/play-late-v3"
        ;;
    esac
done
{ printf '\141'; cat "$WORK/out.rec"; } >"$OUT/film-v4"

# A game of each mode with rounds, couples or pets, with the events of its mode.
cat >"$WORK/team.txt" <<TXT
mode 1
unit 100
rounds 2
player 0 Ann 0
player 1 Ben 1
player 2 Cat 0
player 3 Dan 1
record 0 0 1 0 1.0 0 1000
record 2 0 1 0 1.0 0 1000
record 1 1 2 0 1.0 10 1000
event 18 255 100 0 0 0 0
event 19 255 200 0 0 0 0
event 21 0 300 2 0 0 0
event 8 1 400 0 3 0 0
event 9 1 900 0 1 0 0
event 10 255 1500 0 0 0 0
event 4 255 1600 0 0 0 0
event 20 255 1700 0 0 0 0
event 13 1 1800 0 0 7 255
event 10 255 2500 0 0 0 0
event 7 255 3000 0 0 0 0
TXT
cat >"$WORK/couple.txt" <<TXT
mode 2
unit 100
start 300
player 0 Ann 0
player 1 Ben 1
player 2 Cat 0
player 3 Dan 1
couple 0 0 1 0
couple 1 2 3 255
record 0 0 1 0 1.0 0 1000
event 18 255 100 0 0 0 0
event 12 0 400 0 0 0 0
event 12 240 450 0 0 0 0
event 2 241 500 0 0 0 0
event 2 240 520 0 0 0 0
event 13 0 600 0 0 16 1
event 13 2 650 0 0 38 0
event 14 255 700 0 0 0 0
event 16 255 750 0 0 0 0
event 15 1 800 0 0 0 0
event 17 255 850 2 0 0 0
event 1 3 900 0 0 0 0
event 7 255 1200 0 0 0 0
TXT
cat >"$WORK/match.txt" <<TXT
mode 3
unit 100
rounds 3
player 0 Ann 0
player 1 Ben 1
record 0 0 1 0 1.0 0 1000
record 1 1 1 0 1.0 0 1000
event 13 0 200 0 0 5 255
event 13 1 250 0 0 4 1
event 3 1 300 0 0 0 0
event 10 255 500 0 0 0 0
event 4 255 600 0 0 0 0
event 10 255 900 0 0 0 0
event 4 255 1000 0 0 0 0
event 7 255 1400 0 0 0 0
TXT
cat >"$WORK/pet.txt" <<TXT
mode 6
unit 100
petdance 1
player 0 Ann 0 1000004
player 1 Ben 1 1000002
record 0 0 1 0 1.0 0 1000
event 22 0 100 2000 1 2 0
event 23 0 900 0 0 0 0
event 24 1 950 1 0 0 0
event 7 255 1400 0 0 0 0
TXT
for game in team couple match pet; do
    "$BIN/replaykit" "$WORK/$game.txt" "$WORK/out.rec"
    { printf '\101'; cat "$WORK/out.rec"; } >"$OUT/play-$game"
done
SAMPLE="$BIN/../sample/record/080329201503.rec"
if [ -f "$SAMPLE" ]; then
    { printf '\101'; cat "$SAMPLE"; } >"$OUT/play-sample"
fi
if [ -n "${ZOR_REPLAY_SEED:-}" ] && [ -f "$ZOR_REPLAY_SEED" ]; then
    printf '\001' >"$OUT/seed-wholesong"
    cat "$ZOR_REPLAY_SEED" >>"$OUT/seed-wholesong"
fi
