#!/bin/sh
# The client on a display of its own: when that X server dies, the client ends with
# status 1 and says why on stderr, and keeps its log.
set -eu
. "$(dirname "$0")/lib.sh"
app_start "$1" 420

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_TRACE=1
# A copy of the build's sample folder: start-up needs the archive's UI folders.
cp -R "$BIN/../sample/." . || fail "no sample folder"
"$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"

own_display

# No server is needed: the client starts without connecting.
start "$BIN/ZorOnline" 127.0.0.1 9 0 2>client.err
CLIENT=$!
wait_window "$CLIENT" Korvalin >/dev/null || fail "no window titled Korvalin ($(cat client.err))"
wait_line client.err '^state [0-9]* -> 1$' "$CLIENT" || fail "no login screen ($(cat client.err))"

kill -KILL "$XVFB"
untrack "$XVFB"
# Within the test's one deadline: the sanitized client's exit takes seconds of a loaded
# machine.
wait_exit "$CLIENT" || fail "client still running after its display died"
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, not 1"
grep -q "^Lost the connection to the display $DISPLAY\$" client.err ||
    fail "no reason on stderr ($(cat client.err))"
grep -q "<Message>Lost the connection to the display" DefaultLog.xml ||
    fail "the log does not hold the reason"
echo "ok"
