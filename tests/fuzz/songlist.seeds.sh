#!/bin/sh
# Seeds for fuzz-songlist: song lists written by chartmaker.
# Usage: songlist.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

cat >"$WORK/songs.txt" <<'TXT'
song name=vktm0001.vkm id=1 device=1 level=1,5,9 flags=1,0,1
song name=vktm0001.vkm id=10001 device=0 level=2,4,8 flags=1,1,0
song name=vktm0007.vkm id=7 device=1 flags=0,1,0
song name=zero.vkm id=0 device=1
song name=vktm0003.vkm id=3 device=1 dance=vktm0003.dps icon=i.png label=l.png preview=p.ogg title=节拍 producer=Zor tempo=140 notes=1,2,3 last=4,5,6 seconds=60,61,62
TXT
printf 'song name=vktm0002.vkm id=20002 device=2\n' >"$WORK/one.txt"
"$BIN/chartmaker" songlist "$WORK/songs.txt" "$OUT/seed-songs"
"$BIN/chartmaker" songlist "$WORK/one.txt" "$OUT/seed-one"
: >"$WORK/empty.txt"
"$BIN/chartmaker" songlist "$WORK/empty.txt" "$OUT/seed-empty"
