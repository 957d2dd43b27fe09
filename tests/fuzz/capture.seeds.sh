#!/bin/sh
# Seeds for fuzz-capture: a 3-frame temporary capture file and cuts of it, written by the
# capture layer through the target itself (see tests/fuzz/capture.cpp).
# Usage: capture.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
mkdir -p "$OUT"
ZOR_CAPTURE_SEEDS="$OUT" "$BIN/fuzz-capture" -runs=0 >/dev/null 2>&1
