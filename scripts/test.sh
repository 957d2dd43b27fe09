#!/bin/sh
# Builds everything and runs every test headless: a virtual display with Mesa's software
# OpenGL, OpenAL Soft's null output, AddressSanitizer and UndefinedBehaviorSanitizer.
# Then builds every target in Release with g++ (where the benchmarks are measured, and
# where g++ warns differently), and with clang while fuzzing each parser briefly.
# Each stage ends with a line "stage <name> <seconds> s".
set -eu
cd "$(dirname "$0")/.."

stage_start=0
begin() { stage_start=$(date +%s); }
done_stage() { echo "stage $1 $(($(date +%s) - stage_start)) s"; }

begin
./scripts/install-deps.sh
done_stage packages

JOBS=$(nproc)
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

begin
# The test programs' sources are compiled in batches (each library's file still compiles
# alone here), and debug information is line tables only: enough for the sanitizers'
# reports, and less to write and link.
cmake -S . -B build-test -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DZOR_WERROR=ON \
    -DZOR_UNITY_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build build-test -j "$JOBS"
done_stage sanitizer-build

# -noreset: the server would otherwise reset each time a test closes its last window.
begin
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout 300
done_stage tests

# No tests run here: the build is the check, so its sources are compiled in batches. The
# test programs, already built with g++ above and built with clang below, are left out:
# optimised, they were half of this stage's time.
begin
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
    -DZOR_WERROR=ON -DZOR_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$JOBS"
done_stage release-build

# Each parser of outside data is fuzzed briefly so regressions show, within one budget
# shared by all targets. That build is also the check that everything, tests and
# benchmarks included, builds with clang.
begin
ZOR_WERROR=ON ZOR_FUZZ_BUILD_ALL=1 ZOR_FUZZ_TOTAL_SECONDS=300 ./scripts/fuzz.sh
done_stage clang-build-and-fuzz
