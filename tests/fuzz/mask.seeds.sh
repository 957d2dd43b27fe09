#!/bin/sh
# Seeds for the button mask fuzz target: the mask files makeui writes for the buttons of
# the sample's UI folders.
# Usage: mask.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
CORPUS="$2"
SOURCES="$(cd "$(dirname "$0")/../../sample/UI" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$CORPUS"
"$BIN/makeui" "$WORK/UI" "$SOURCES"/*.txt >/dev/null
find "$WORK/UI" -name '*.msk' | while read -r mask; do
    cp "$mask" "$CORPUS/seed-$(basename "$(dirname "$mask")")-$(basename "$mask")"
done
