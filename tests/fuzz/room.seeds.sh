#!/bin/sh
# Seeds for fuzz-room: the sample world's messages as the loopback world writes them (the
# sample room's script among them), one plain frame per file and one whole visit in order.
# Usage: room.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$OUT"
"$BIN/loopback-server" --world "$SRC/sample/world.txt" --write-frames "$OUT"
