#!/bin/sh
# A run that expects an error status tells a leak from the error: a program that ends with
# status 1 on its error path ends with another status, and a leak report, when that path
# leaks. Run with the app tests' sanitizer settings, as the process tests run the client.
set -eu
. "$(dirname "$0")/lib.sh"
app_start "$1" 420

start "$BIN/errorexit" 2>plain.err
wait_exit $! || fail "the plain error path did not end"
[ "$STATUS" -eq 1 ] || fail "the plain error path ended with $STATUS, not 1 ($(cat plain.err))"

start "$BIN/errorexit" leak 2>leak.err
wait_exit $! || fail "the leaking error path did not end"
grep -q "Direct leak of 4099 byte" leak.err || fail "no leak report ($(cat leak.err))"
[ "$STATUS" -ne 1 ] && [ "$STATUS" -ne 0 ] ||
    fail "the leaking error path ended with $STATUS, as a run without the leak would"
echo "ok"
