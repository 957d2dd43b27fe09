#!/bin/sh
# Seeds for fuzz-world: the sample world's messages as the loopback world writes them, one
# plain frame per file and one whole visit in order.
# Usage: world.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$OUT"
"$BIN/loopback-server" --world "$SRC/sample/world.txt" --write-frames "$OUT"
