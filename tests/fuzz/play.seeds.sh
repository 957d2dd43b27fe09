#!/bin/sh
# Seeds for fuzz-play: the same server messages as fuzz-world's.
# Usage: play.seeds.sh <bin dir> <corpus dir>
exec "$(dirname "$0")/world.seeds.sh" "$@"
