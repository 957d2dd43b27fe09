#!/bin/sh
# Seeds for fuzz-entry: the same server messages as fuzz-world's.
# Usage: entry.seeds.sh <bin dir> <corpus dir>
exec "$(dirname "$0")/world.seeds.sh" "$@"
