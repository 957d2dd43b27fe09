#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer and runs each one for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target] (default 30). A crash fails the command and
# leaves its input in $BUILD/crashes/.
# ZOR_FUZZ_TOTAL_SECONDS=N instead shares N seconds among the targets, at least 8 each
# (ZOR_FUZZ_FLOOR=S sets that least). Targets run side by side, one per core, so the run
# takes about N divided by the number of cores. However short its time, libFuzzer runs a
# target's whole seed corpus before it starts mutating; a run whose log lacks the line
# saying so (INITED) fails.
# ZOR_FUZZ_ONLY=<name> runs that target alone (one that does not exist fails);
# ZOR_FUZZ_EVERY_TARGET=1 (the test command's) runs every target whatever ZOR_FUZZ_ONLY
# says and fails when fewer ran. A line at the end says how many ran of how many exist.
set -eu
cd "$(dirname "$0")/.."
. ./scripts/lib.sh
SECONDS_PER_TARGET=${1:-30}
BUILD=${ZOR_FUZZ_BUILD:-build-fuzz}
# Absolute: a target may change its working folder (the entry states write into one of
# their own), and libFuzzer writes new inputs into the corpus as it goes.
case "$BUILD" in
/*) ;;
*) BUILD="$(pwd)/$BUILD" ;;
esac
FLOOR=${ZOR_FUZZ_FLOOR:-8}
EVERY=""
[ "${ZOR_FUZZ_EVERY_TARGET:-}" = 1 ] && EVERY=1
ONLY=${ZOR_FUZZ_ONLY:-}
if [ -n "$ONLY" ] && [ -n "$EVERY" ]; then
    echo "ZOR_FUZZ_ONLY=$ONLY ignored: every target is fuzzed here"
    ONLY=""
fi
# The targets that exist: tests/fuzz/<name>.cpp.
count=0
for src in tests/fuzz/*.cpp; do
    [ -e "$src" ] && count=$((count + 1))
done
if [ -n "$ONLY" ] && [ ! -e "tests/fuzz/$ONLY.cpp" ]; then
    echo "no fuzz target named $ONLY (ZOR_FUZZ_ONLY)" >&2
    exit 1
fi
if [ -n "${ZOR_FUZZ_TOTAL_SECONDS:-}" ]; then
    SECONDS_PER_TARGET=$((ZOR_FUZZ_TOTAL_SECONDS / (count > 0 ? count : 1)))
    if [ "$SECONDS_PER_TARGET" -lt "$FLOOR" ]; then
        SECONDS_PER_TARGET=$FLOOR
    fi
fi

# ZOR_FUZZ_BUILD_ALL=1 also builds the tests and benchmarks with clang (the test command
# uses it as its clang build check), each test source alone; ZOR_FUZZ_NO_TESTS=1 leaves
# the tests out of it.
ALL=OFF
[ "${ZOR_FUZZ_BUILD_ALL:-}" = 1 ] && ALL=ON
TESTS=$ALL
[ "${ZOR_FUZZ_NO_TESTS:-}" = 1 ] && TESTS=OFF
WERROR=OFF
case "${ZOR_WERROR:-}" in ON | 1) WERROR=ON ;; esac
# Nobody steps through this build, so its sources are compiled in batches.
start=$(date +%s)
# A folder made with other compilers is configured afresh (cmake would keep only the
# compilers of the options below), and the build must then be the one asked for.
configure_afresh_unless "$BUILD" clang-14 clang++-14
# Line tables only, compressed: a crash's report still names file and line, and full debug
# information was about a quarter of each instrumented object's compile.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -gz -DNDEBUG" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -gz -DNDEBUG" -DZOR_FUZZ=ON -DZOR_BUILD_TESTS=$TESTS \
      -DZOR_BUILD_BENCH=$ALL -DZOR_UNITY_TESTS=OFF -DCMAKE_UNITY_BUILD=ON -DZOR_WERROR=$WERROR >/dev/null
require_cache "$BUILD" clang-14 clang++-14 ZOR_FUZZ=ON ZOR_WERROR=$WERROR ZOR_BUILD_TESTS=$TESTS \
    ZOR_BUILD_BENCH=$ALL
cmake --build "$BUILD" -j "$(cores)"
echo "clang build took $(($(date +%s) - start)) s"
start=$(date +%s)

mkdir -p "$BUILD/crashes"
# Leaks inside outside libraries that we cannot mend (see the file).
export LSAN_OPTIONS="suppressions=$(pwd)/tests/fuzz/lsan.supp:print_suppressions=0"

# Seeds, then a bounded run; the status file says how it ended.
fuzz_one() {
    name=$1
    corpus="$BUILD/corpus/$name"
    log="$BUILD/$name.log"
    mkdir -p "$corpus"
    status=0
    if [ -x "tests/fuzz/$name.seeds.sh" ]; then
        "tests/fuzz/$name.seeds.sh" "$BUILD/bin" "$corpus" >"$log" 2>&1 || status=$?
    fi
    if [ "$status" -eq 0 ]; then
        "$BUILD/bin/fuzz-$name" -max_total_time="$SECONDS_PER_TARGET" \
            -artifact_prefix="$BUILD/crashes/$name-" "$corpus" >>"$log" 2>&1 || status=$?
    fi
    if [ "$status" -eq 0 ] && ! grep -q "INITED" "$log"; then
        echo "fuzz-$name ended before it had run its seed corpus" >>"$log"
        status=1
    fi
    echo "$status" >"$BUILD/$name.status"
}

JOBS=${ZOR_FUZZ_JOBS:-$(cores)}
names=""
for src in tests/fuzz/*.cpp; do
    [ -e "$src" ] || continue
    name=$(basename "$src" .cpp)
    if [ -n "$ONLY" ] && [ "$name" != "$ONLY" ]; then
        continue
    fi
    names="$names $name"
done

# Every target runs for the same time, so batches of one per core stay even.
failed=""
ran=0
set -- $names
while [ $# -gt 0 ]; do
    batch=""
    i=0
    while [ $# -gt 0 ] && [ "$i" -lt "$JOBS" ]; do
        batch="$batch $1"
        shift
        i=$((i + 1))
    done
    for name in $batch; do
        echo "fuzzing $name for ${SECONDS_PER_TARGET}s"
        # A job that dies before it writes its status leaves none, not the last run's.
        rm -f "$BUILD/$name.status"
        fuzz_one "$name" &
    done
    wait
    for name in $batch; do
        status=$(cat "$BUILD/$name.status" 2>/dev/null || echo "none (the job died)")
        [ -e "$BUILD/$name.status" ] && ran=$((ran + 1))
        if [ "$status" != 0 ]; then
            tail -n 40 "$BUILD/$name.log"
            echo "fuzz-$name failed: status $status" >&2
            failed="$failed $name"
        else
            tail -n 2 "$BUILD/$name.log"
        fi
    done
done
echo "fuzzing took $(($(date +%s) - start)) s"
echo "fuzz targets run: $ran of $count${ONLY:+ (ZOR_FUZZ_ONLY=$ONLY)}${failed:+, failed:$failed}"
if [ -n "$EVERY" ] && [ "$ran" -lt "$count" ]; then
    echo "only $ran of the $count fuzz targets ran" >&2
    exit 1
fi
[ -z "$failed" ]
