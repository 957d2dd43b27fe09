#!/bin/sh
# Seeds for fuzz-serverconfig: file images written by zorcfg. A leading 0 byte marks a
# plain body (the target enciphers it), a leading 1 byte a ready enciphered file.
# Usage: serverconfig.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

cat >"$WORK/modes.txt" <<'TXT'
version 9
header1 1 2 3
header2 4
group 0 flags 1 1 1
e 0 0x010101
e 1 0x000100
e 5 0x010000
f 2 0
group 1 flags 1 0 1
e 0 0
e 1 0x1000000
e 3 0x2000000
f 1 0
f 5 0x101
group 4 flags 0 1 0
e 2 0
f 4 1
group 6 flags 1 1 1
e 5 0xFF000000
TXT
printf 'version 1\n' >"$WORK/empty.txt"

seed() { # <name> <mode byte> <zorcfg arguments...>
    name=$1
    mode=$2
    shift 2
    "$BIN/zorcfg" serverconfig "$@" "$WORK/$name.dat"
    { printf "\\$mode"; cat "$WORK/$name.dat"; } >"$OUT/seed-$name"
}
seed sample-plain 000 --plain "$SRC/sample/serverconfig.txt"
seed modes-plain 000 --plain "$WORK/modes.txt"
seed empty-plain 000 --plain "$WORK/empty.txt"
seed sample 001 "$SRC/sample/serverconfig.txt"
