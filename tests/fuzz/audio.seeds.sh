#!/bin/sh
# Seeds for fuzz-audio: short click songs written by makesong, Ogg Vorbis and WAV, mono
# and stereo.
# Usage: audio.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
mkdir -p "$OUT"
"$BIN/makesong" "$OUT/seed-stereo.ogg" --seconds 0.25 --bpm 480 >/dev/null
"$BIN/makesong" "$OUT/seed-mono.ogg" --seconds 0.1 --channels 1 --rate 8000 >/dev/null
"$BIN/makesong" "$OUT/seed-stereo.wav" --wav --seconds 0.05 --rate 8000 >/dev/null
"$BIN/makesong" "$OUT/seed-mono.wav" --wav --seconds 0.02 --channels 1 --rate 11025 >/dev/null
