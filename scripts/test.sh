#!/bin/sh
# Builds everything and runs every test headless: a virtual display with Mesa's software
# OpenGL, OpenAL Soft's null output, AddressSanitizer and UndefinedBehaviorSanitizer.
# Then builds every target in Release with g++ (where the benchmarks are measured, and
# where g++ warns differently), and with clang while fuzzing each parser briefly.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

JOBS=$(nproc)
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

cmake -S . -B build-test -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j "$JOBS"

# -noreset: the server would otherwise reset each time a test closes its last window.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout 300

# No tests run here: the build is the check.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$JOBS"

# Each parser of outside data is fuzzed briefly so regressions show, within one budget
# shared by all targets. That build is also the check that everything, tests and
# benchmarks included, builds with clang.
ZOR_FUZZ_BUILD_ALL=1 ZOR_FUZZ_TOTAL_SECONDS=300 ./scripts/fuzz.sh
