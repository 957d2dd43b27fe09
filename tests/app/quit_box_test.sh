#!/bin/sh
# Closing the client's window from outside opens the quit box and leaves the client
# running; clicking the box's OK ends it with status 0 and no error box.
set -eu
BIN="$1"
WORK=$(mktemp -d)
SERVER=""
CLIENT=""
cleanup() {
    [ -n "$CLIENT" ] && kill -9 "$CLIENT" 2>/dev/null || true
    [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr
cd "$WORK"
cp -R "$BIN/../sample/." . || fail "no sample folder"
"$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"

"$BIN/loopback-server" --port 0 >"$WORK/server.out" &
SERVER=$!
for _ in $(seq 100); do
    grep -q '^port ' "$WORK/server.out" 2>/dev/null && break
    sleep 0.1
done
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$WORK/server.out" | head -n 1)
[ -n "$PORT" ] || fail "loopback server printed no port"

"$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>"$WORK/run.err" &
CLIENT=$!
WINDOW=""
for _ in $(seq 100); do
    WINDOW=$(xdotool search --all --pid "$CLIENT" --name '^Korvalin' 2>/dev/null | head -n 1 || true)
    [ -n "$WINDOW" ] && break
    kill -0 "$CLIENT" 2>/dev/null || fail "client ended early"
    sleep 0.1
done
[ -n "$WINDOW" ] || fail "no window titled Korvalin"
sleep 1

"$BIN/xclose" "$WINDOW" || fail "close request not sent"
sleep 1
kill -0 "$CLIENT" 2>/dev/null || fail "the close request ended the client"

# OK of the quit box sits at a fixed place of its layout: (316, 340) to (388, 364).
for _ in $(seq 50); do
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool mousemove --window "$WINDOW" 352 352 click 1 2>/dev/null || true
    sleep 0.2
    kill -0 "$CLIENT" 2>/dev/null || break
done
STATUS=0
wait "$CLIENT" || STATUS=$?
CLIENT=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after OK"
! grep -q "^Exception:" "$WORK/run.err" || fail "a box while running: $(cat "$WORK/run.err")"
echo "ok"
