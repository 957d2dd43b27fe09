#!/bin/sh
# build.sh FOLDER TARGET...: configures the build folder FOLDER and builds the targets there.
# A new folder is made for Ninja; one made before (a user's plain `cmake -S . -B build`
# makes one for make) keeps the generator it was made with, which cmake will not change.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$1
shift
if [ -f "$BUILD/CMakeCache.txt" ]; then
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$BUILD/CMakeCache.txt")
    echo "$BUILD: built with its generator, $generator" >&2
    cmake -S "$ROOT" -B "$BUILD" >/dev/null
else
    cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target "$@"
