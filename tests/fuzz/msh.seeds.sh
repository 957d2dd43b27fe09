#!/bin/sh
# Seeds for fuzz-msh: models written by scenekit, one of each kind (skinned, rigid with
# every material flag, culled scenery with its octree).
# Usage: msh.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cat >"$WORK/bones.txt" <<'TXT'
bone Root - 0 0 0
bone Arm Root 0 2 0
bone Hand Arm 0 2 0
TXT
cat >"$WORK/skinned.txt" <<'TXT'
skeleton bones.txt
mesh skinned
material skin.png 0 1 1 1 1
tube 0 Arm Hand 0.5 0.4 6 3
ellipsoid 0 Hand 0 0.5 0 0.4 0.6 0.3 6 4
TXT
cat >"$WORK/rigid.txt" <<'TXT'
skeleton bones.txt
mesh rigid
material a.png 0x01 1 1 1 1
material b.png 0x02 1 1 1 1
material _TexAnimEx(water)100_1.png 0x28 1 1 1 1
material - 0x14 1 1 1 1
box 0 Root 0 0 0 1 1 1 1
box 1 Arm 0 1 0 1 1 1 1
box 2 Hand 0 0 0 1 1 1 1
box 3 Root 2 0 0 1 1 1 1
TXT
cat >"$WORK/culled.txt" <<'TXT'
skeleton bones.txt
mesh culled
material floor.png 0 1 1 1 1
material wall.png 0 1 1 1 1
grid 0 Root -10 -10 10 10 0 12 12 0.5
box 1 Root 0 2 5 6 4 1 2
TXT
for kind in skinned rigid culled; do
    "$BIN/scenekit" msh "$WORK/$kind.txt" "$OUT/seed-$kind"
done
