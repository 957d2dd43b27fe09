#!/bin/sh
# Seeds for fuzz-net: server streams in the target's own record form (see
# tests/fuzz/net.cpp): an option byte, then records of a kind byte, a 16-bit length and
# the bytes (message id then fields for frames, whole frames for raw records).
# Usage: net.seeds.sh <bin dir> <corpus dir>
set -eu
OUT="$2"
mkdir -p "$OUT"
# 1001 (0x03e9) with the result 0 and the protocol 6: plain, then sealed.
printf '\000\001\012\000\351\003\000\000\000\000\006\000\000\000' >"$OUT/seed-plain"
printf '\000\002\012\000\351\003\000\000\000\000\006\000\000\000' >"$OUT/seed-sealed"
# The same as a raw frame (length 11, kind 3), then a message with a text field, pinned.
printf '\000\000\017\000\013\000\000\000\003\351\003\000\000\000\000\006\000\000\000' \
    >"$OUT/seed-raw-frame"
printf '\002\001\015\000\037\010\001\002\000zor\000\377\377\377\177' >"$OUT/seed-pinned"
# Several messages in a row, one of them empty.
printf '\000\001\002\000\020\047\002\004\000\021\047\001\000\001\003\000\022\047\007' \
    >"$OUT/seed-several"
# Raw replies to the key exchange: a short one and one of the right size with a bad proof.
printf '\001\005\000\000\000\002abcd' >"$OUT/seed-short-reply"
{
    printf '\001\061\000\000\000\002'
    head -c 48 /dev/zero
} >"$OUT/seed-bad-proof"
