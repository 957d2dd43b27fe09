#!/bin/sh
# Seed indexes for the archive index fuzz target, packed by the arcpack program from the
# test fixtures (whole, one folder, and empty).
# Usage: archive_index.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
CORPUS="$2"
FIXTURES="$(cd "$(dirname "$0")/../fixtures/archive" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/empty" "$CORPUS"
"$BIN/arcpack" "$FIXTURES" "$WORK/all" >/dev/null
"$BIN/arcpack" "$FIXTURES/UI" "$WORK/ui" >/dev/null
"$BIN/arcpack" "$WORK/empty" "$WORK/none" >/dev/null
for name in all ui none; do
    cp "$WORK/$name.sai" "$CORPUS/seed-$name.sai"
done
