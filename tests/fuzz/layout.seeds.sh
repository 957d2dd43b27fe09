#!/bin/sh
# Seeds for the layout fuzz target: the sample's layouts as makeui writes them (GBK) and
# the layouts of the reader's test fixtures.
# Usage: layout.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
CORPUS="$2"
SAMPLE="$(cd "$(dirname "$0")/../../sample/UI" && pwd)"
FIXTURES="$(cd "$(dirname "$0")/../fixtures/ui" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$CORPUS"
"$BIN/makeui" "$WORK/UI" "$SAMPLE"/*.txt --layouts "$SAMPLE/layouts" >/dev/null
"$BIN/makeui" "$WORK/fixtures" "$SAMPLE"/common.txt --layouts "$FIXTURES" >/dev/null
find "$WORK" -name '*.xml' | while read -r layout; do
    cp "$layout" "$CORPUS/seed-$(basename "$(dirname "$layout")")-$(basename "$layout")"
done
