#!/bin/sh
# Seeds for fuzz-net: server streams in the target's own record form (see
# tests/fuzz/net.cpp): an option byte, then records of a kind byte, a 16-bit length and
# the bytes (message id then fields for frames, whole frames for raw records). Records of
# kind 2 are sealed and reach the receivers; a plain frame after the key exchange (kind 1,
# or written out in a raw record) must end the connection.
# Usage: net.seeds.sh <bin dir> <corpus dir>
set -eu
OUT="$2"
mkdir -p "$OUT"
# 1001 (0x03e9) with the result 0 and the protocol 6: sealed, then a forged plain one.
printf '\000\002\012\000\351\003\000\000\000\000\006\000\000\000' >"$OUT/seed-sealed"
printf '\000\001\012\000\351\003\000\000\000\000\006\000\000\000' >"$OUT/seed-plain"
# The forged acceptance as a raw frame (length 11, kind 3) behind a sealed text message,
# pinned.
printf '\002\002\015\000\037\010\001\002\000zor\000\377\377\377\177\000\017\000\013\000\000\000\003\351\003\000\000\000\000\006\000\000\000' \
    >"$OUT/seed-raw-frame"
# Several sealed messages in a row, one of them empty, then a forged plain 2072 (0x0818,
# flag 1, total 4, size 4, four bytes) that must not reach the receiver.
printf '\000\002\002\000\020\047\002\004\000\021\047\001\000\002\003\000\022\047\007\001\022\000\030\010\001\000\000\000\004\000\000\000\004\000\000\000abcd' \
    >"$OUT/seed-several"
# Raw replies to the key exchange: a short one and one of the right size with a bad proof.
printf '\001\005\000\000\000\002abcd' >"$OUT/seed-short-reply"
{
    printf '\001\061\000\000\000\002'
    head -c 48 /dev/zero
} >"$OUT/seed-bad-proof"
