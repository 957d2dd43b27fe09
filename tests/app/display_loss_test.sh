#!/bin/sh
# The client on a display of its own: when that X server dies, the client ends within
# 5 s with status 1 and says why on stderr, and keeps its log.
set -eu
BIN="$1"
WORK=$(mktemp -d)
XVFB=""
CLIENT=""
cleanup() {
    [ -n "$CLIENT" ] && kill -9 "$CLIENT" 2>/dev/null || true
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK"
cd "$WORK"
# A copy of the build's sample folder: start-up needs the archive's UI folders.
cp -R "$BIN/../sample/." . || fail "no sample folder"
"$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB=$!
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$WORK/display")"
export DISPLAY

# No server is needed: the client starts without connecting.
"$BIN/ZorOnline" 127.0.0.1 9 0 2>"$WORK/client.err" &
CLIENT=$!
FOUND=""
for _ in $(seq 100); do
    if xdotool search --all --pid "$CLIENT" --name '^Korvalin' >/dev/null 2>&1; then
        FOUND=1
        break
    fi
    kill -0 "$CLIENT" 2>/dev/null || fail "client ended early ($(cat "$WORK/client.err"))"
    sleep 0.1
done
[ -n "$FOUND" ] || fail "no window titled Korvalin"
sleep 0.5

kill -KILL "$XVFB"
XVFB=""
for _ in $(seq 50); do
    kill -0 "$CLIENT" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$CLIENT" 2>/dev/null && fail "client still running 5 s after its display died"
STATUS=0
wait "$CLIENT" || STATUS=$?
CLIENT=""
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, not 1"
grep -q "^Lost the connection to the display $DISPLAY\$" "$WORK/client.err" ||
    fail "no reason on stderr ($(cat "$WORK/client.err"))"
grep -q "<Message>Lost the connection to the display" DefaultLog.xml ||
    fail "the log does not hold the reason"
echo "ok"
