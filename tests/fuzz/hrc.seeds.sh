#!/bin/sh
# Seeds for fuzz-hrc: skeletons written by scenekit (the sample biped and a small chain).
# Usage: hrc.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cat >"$WORK/chain.txt" <<'TXT'
bone Root - 0 1 0
bone Mid Root 0 2 0 0 0 30
bone Tip Mid 0 2 0
bone Side Root 1 0 0
TXT
"$BIN/scenekit" hrc "$WORK/chain.txt" "$OUT/seed-chain"
"$BIN/scenekit" hrc "$SRC/sample/Avatar/male.hrc.txt" "$OUT/seed-biped"
