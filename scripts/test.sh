#!/bin/sh
# Builds everything and runs every test headless: a virtual display with Mesa's software
# OpenGL, OpenAL Soft's null output, AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

JOBS=$(nproc)
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

# The code must also build with clang (the fuzz targets need its libFuzzer).
cmake -S . -B build-clang -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-clang -j "$JOBS"

cmake -S . -B build-test -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j "$JOBS"

xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout 300

# Each parser of outside data is fuzzed briefly so regressions show.
./scripts/fuzz.sh 30
