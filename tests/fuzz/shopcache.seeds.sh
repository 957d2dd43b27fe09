#!/bin/sh
# Seeds for fuzz-shopcache: shop caches and description files written by shopkit, whole
# and damaged in each way it knows.
# Usage: shopcache.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

cat >"$WORK/shop.txt" <<'TXT'
version 7
item key=1 id=2001 category=2 currency=0 price=100 name=上衣 style=清纯 tag=12 days=7 sex=1 flags=tagged,hot
item key=2 id=2001 category=2 currency=0 price=300 name=上衣 days=30 sex=1 flags=new
item key=3 id=3001 category=105 currency=1 price=50 name=鞋 sex=0
item key=4 id=600002 category=14000 currency=0 price=500 name=套装 sex=2
set id=600002 rows=2001,3001 counts=1,1 names=上衣,鞋
product id=2001 text=A_light_jacket.
product id=3001 text=鞋子。
TXT
for damage in "" badcheck short hugecount unterminated; do
    "$BIN/shopkit" fuzzseed "$WORK/shop.txt" "$OUT/seed-${damage:-whole}" $damage
done
