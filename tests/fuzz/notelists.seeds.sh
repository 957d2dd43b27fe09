#!/bin/sh
# Seeds for fuzz-notelists: the skins, effect lists and frame lists noteart writes.
# Usage: notelists.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
"$BIN/noteart" skins "$WORK"
cp "$WORK/NoteImage/note_image5.dgn" "$OUT/seed-skin"
cp "$WORK/Effect/game_eft_5.dge" "$OUT/seed-effects"
cp "$WORK/NoteImage/skin_receptor.an" "$OUT/seed-frames"
cp "$WORK/Effect/EFT_DRUM/Eft_Hit.an" "$OUT/seed-drum-frames"
