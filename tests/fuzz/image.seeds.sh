#!/bin/sh
# Seeds for fuzz-image: small pictures written by makelogo in every format the readers
# recognise, DDS in each of its layouts (one with a drawn size, one whose sides are not
# multiples of 4).
# Usage: image.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
mkdir -p "$OUT"
for format in png tga bmp jpg; do
    "$BIN/makelogo" "$OUT/seed-16x12.$format" --size 16 12 --format "$format"
done
for kind in argb xrgb rgb565 dxt1 dxt3 dxt5; do
    "$BIN/makelogo" "$OUT/seed-$kind.dds" --size 8 8 --dds "$kind"
done
"$BIN/makelogo" "$OUT/seed-logical.dds" --size 16 8 --dds dxt5 --logical 13 7
"$BIN/makelogo" "$OUT/seed-odd.dds" --size 5 3 --dds dxt1
