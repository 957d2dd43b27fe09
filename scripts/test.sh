#!/bin/sh
# Builds everything and runs every test headless: a virtual display with Mesa's software
# OpenGL, OpenAL Soft's null output, AddressSanitizer and UndefinedBehaviorSanitizer.
# Then builds every target in Release with g++ (where the benchmarks are measured, and
# where g++ warns differently), and with clang while fuzzing each parser briefly.
# Each stage ends with a line "stage <name> <seconds> s".
# On fewer than four cores (those it is given: taskset, a CPU quota) its sanitizer build is
# clang's, and it leaves out what guards only the tests' and tools' own sources and shortens
# the fuzzing (each stage line says what it left out); ZOR_TEST_FULL=1 runs everything there
# too.
set -eu
# A run that rewrites the goldens passes whatever the screens show, and one that inherits
# ZOR_UPDATE_GOLDEN would do so unasked: goldens are rewritten only by a test run by hand.
if [ -n "${ZOR_UPDATE_GOLDEN:-}" ]; then
    echo "test.sh: ZOR_UPDATE_GOLDEN is set: the run would rewrite every golden instead of" \
        "comparing it. Unset it; re-render a golden by running its test alone with it." >&2
    exit 2
fi
cd "$(dirname "$0")/.."
. ./scripts/lib.sh

stage_start=0
begin() { stage_start=$(date +%s); }
# done_stage <name> [what a small machine left out]
done_stage() { echo "stage $1 $(($(date +%s) - stage_start)) s${2:+ ($2)}"; }

begin
./scripts/install-deps.sh
done_stage packages

JOBS=$(cores)
SMALL=""
if [ "$JOBS" -lt 4 ] && [ "${ZOR_TEST_FULL:-}" != 1 ]; then
    SMALL=1
fi
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
# A test whose display of its own cannot start fails here rather than skips.
export ZOR_TEST_REQUIRE_XVFB=1

begin
# The test programs' sources are compiled in batches (each library's file still compiles
# alone here), and debug information is line tables only, compressed: enough for the
# sanitizers' reports, and less to write and link. Each test program holds the whole
# sanitized client, so the folder is the run's largest: the benchmarks, which nothing runs
# sanitized, are left to the Release and clang builds (a machine's disk may be small).
# On a small machine this build is clang's: it compiles in about half the processor time
# of g++'s, and it is then also the clang check of the tests, which the clang build below
# leaves out (g++ still checks the product in the Release build). The tools' sources are
# batched there, as in the other builds. The slow suites run each in one process, like
# every other suite, instead of a process per test (their entries then take longer: hence
# the timeout).
PER_TEST=ON
TIMEOUT=300
CC_NAME=gcc
CXX_NAME=g++
BUILD_OPTIONS="-DZOR_UNITY_TOOLS=OFF"
if [ -n "$SMALL" ]; then
    PER_TEST=OFF
    TIMEOUT=900
    CC_NAME=clang-14
    CXX_NAME=clang++-14
    BUILD_OPTIONS="-DZOR_UNITY_TOOLS=ON"
fi
# A folder made with other compilers (a small machine's run, a plain cmake), without the
# sanitizers or the tests, or with the fuzz targets (whose build compiles the tests
# uninstrumented) is configured afresh: cmake would keep only the compilers of the options
# given here. The stage fails unless it then holds the sanitized Debug build of the tests
# with warnings as errors.
configure_afresh_unless build-test "$CC_NAME" "$CXX_NAME" ZOR_SANITIZE=ON ZOR_BUILD_TESTS=ON \
    ZOR_FUZZ=OFF
# shellcheck disable=SC2086 # BUILD_OPTIONS is a list of options
cmake -S . -B build-test -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DZOR_WERROR=ON \
    -DZOR_BUILD_TESTS=ON -DZOR_FUZZ=OFF -DZOR_UNITY_TESTS=ON -DZOR_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -gz" -DCMAKE_C_FLAGS_DEBUG="-g1 -gz" \
    -DZOR_TEST_ENTRY_PER_TEST=$PER_TEST -DCMAKE_C_COMPILER="$CC_NAME" \
    -DCMAKE_CXX_COMPILER="$CXX_NAME" $BUILD_OPTIONS >/dev/null
require_cache build-test "$CC_NAME" "$CXX_NAME" ZOR_SANITIZE=ON CMAKE_BUILD_TYPE=Debug ZOR_WERROR=ON \
    ZOR_BUILD_TESTS=ON ZOR_FUZZ=OFF ZOR_BUILD_BENCH=OFF
cmake --build build-test -j "$JOBS"
done_stage sanitizer-build ${SMALL:+"fewer than 4 cores: with clang, tool sources batched"}

# -noreset: the server would otherwise reset each time a test closes its last window. A
# build that registered no tests fails here rather than passes.
begin
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    ctest --test-dir build-test -j "$JOBS" --output-on-failure --timeout "$TIMEOUT" \
    --no-tests=error
done_stage tests

# No tests run here: the build is the check, so its sources are compiled in batches. The
# test programs, already built in the sanitizer build (and with clang below), are left out:
# optimised, they were half of this stage's time. g++ is named, as for the sanitizer build.
begin
configure_afresh_unless build-release gcc g++ ZOR_SANITIZE=OFF ZOR_BUILD_BENCH=ON ZOR_FUZZ=OFF
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
    -DZOR_WERROR=ON -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=ON -DZOR_FUZZ=OFF \
    -DZOR_SANITIZE=OFF -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
require_cache build-release gcc g++ ZOR_SANITIZE=OFF CMAKE_BUILD_TYPE=Release ZOR_WERROR=ON \
    ZOR_BUILD_BENCH=ON ZOR_FUZZ=OFF
cmake --build build-release -j "$JOBS"
done_stage release-build

# Each parser of outside data is fuzzed briefly so regressions show, within one budget
# shared by all targets. That build is also the check that everything, tests and
# benchmarks included, builds with clang.
# On a small machine the tests are not compiled there (the sanitizer build compiled and ran
# them with clang, in batches: each test source alone is a check of its own includes,
# nothing the product runs), and each target fuzzes for 3 s: its whole seed corpus still
# runs first, and fuzz.sh fails a run that did not. Every target runs here, whatever
# ZOR_FUZZ_ONLY says: fuzz.sh fails the stage when fewer ran.
begin
if [ -n "$SMALL" ]; then
    ZOR_WERROR=ON ZOR_FUZZ_BUILD_ALL=1 ZOR_FUZZ_NO_TESTS=1 ZOR_FUZZ_TOTAL_SECONDS=0 \
        ZOR_FUZZ_FLOOR=3 ZOR_FUZZ_EVERY_TARGET=1 ./scripts/fuzz.sh
    done_stage clang-build-and-fuzz \
        "fewer than 4 cores: tests compiled by the sanitizer build, fuzzing 3 s a target, not 8"
else
    ZOR_WERROR=ON ZOR_FUZZ_BUILD_ALL=1 ZOR_FUZZ_TOTAL_SECONDS=300 ZOR_FUZZ_EVERY_TARGET=1 \
        ./scripts/fuzz.sh
    done_stage clang-build-and-fuzz
fi
