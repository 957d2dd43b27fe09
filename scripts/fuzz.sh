#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer and runs each one for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target] (default 30). A crash fails the command and
# leaves its input in $BUILD/crashes/.
# ZOR_FUZZ_TOTAL_SECONDS=N instead shares N seconds evenly among the targets, at least 10
# each (the test command's budget).
set -eu
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-30}
BUILD=${ZOR_FUZZ_BUILD:-build-fuzz}
if [ -n "${ZOR_FUZZ_TOTAL_SECONDS:-}" ]; then
    count=0
    for src in tests/fuzz/*.cpp; do
        [ -e "$src" ] && count=$((count + 1))
    done
    SECONDS_PER_TARGET=$((ZOR_FUZZ_TOTAL_SECONDS / (count > 0 ? count : 1)))
    if [ "$SECONDS_PER_TARGET" -lt 10 ]; then
        SECONDS_PER_TARGET=10
    fi
fi

# ZOR_FUZZ_BUILD_ALL=1 also builds the tests and benchmarks with clang (the test command
# uses it as its clang build check).
ALL=OFF
[ -n "${ZOR_FUZZ_BUILD_ALL:-}" ] && ALL=ON
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_FUZZ=ON -DZOR_BUILD_TESTS=$ALL \
      -DZOR_BUILD_BENCH=$ALL >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

mkdir -p $BUILD/crashes
# Leaks inside outside libraries that we cannot mend (see the file).
export LSAN_OPTIONS="suppressions=$(pwd)/tests/fuzz/lsan.supp:print_suppressions=0"
for src in tests/fuzz/*.cpp; do
    [ -e "$src" ] || continue
    name=$(basename "$src" .cpp)
    if [ -n "${ZOR_FUZZ_ONLY:-}" ] && [ "$name" != "$ZOR_FUZZ_ONLY" ]; then
        continue
    fi
    corpus="$BUILD/corpus/$name"
    mkdir -p "$corpus"
    if [ -x "tests/fuzz/$name.seeds.sh" ]; then
        "tests/fuzz/$name.seeds.sh" "$(pwd)/$BUILD/bin" "$(pwd)/$corpus"
    fi
    echo "fuzzing $name for ${SECONDS_PER_TARGET}s"
    log="$BUILD/$name.log"
    if ! "$BUILD/bin/fuzz-$name" -max_total_time="$SECONDS_PER_TARGET" \
        -artifact_prefix="$BUILD/crashes/$name-" "$corpus" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz-$name failed" >&2
        exit 1
    fi
    tail -n 2 "$log"
done
