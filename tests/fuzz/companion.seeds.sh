#!/bin/sh
# Seeds for fuzz-companion: the companion's road as the loopback world writes it, one plain
# frame per file and the whole road in order, each behind a first byte that picks the
# state the core has reached (0: 4, 1: 6, 2: 8, 3: 9).
# Usage: companion.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$OUT"
FRAMES=$(mktemp -d)
trap 'rm -rf "$FRAMES"' EXIT
"$BIN/loopback-server" --world "$SRC/sample/world.txt" --write-frames "$FRAMES" --companion
n=0
for f in "$FRAMES"/seed-*; do
    state=$((n % 4))
    { printf "\\00$state"; cat "$f"; } >"$OUT/$(basename "$f")-s$state"
    n=$((n + 1))
done
