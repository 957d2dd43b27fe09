#!/bin/sh
# Builds everything and runs every test headless: a virtual display with Mesa's software
# OpenGL, OpenAL Soft's null output, AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

JOBS=$(nproc)
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

cmake -S . -B build-test -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j "$JOBS"

xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout 300

# Each parser of outside data is fuzzed briefly so regressions show. That build is also
# the check that everything, tests and benchmarks included, builds with clang.
ZOR_FUZZ_BUILD_ALL=1 ./scripts/fuzz.sh 30
