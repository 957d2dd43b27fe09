#!/bin/sh
# Closing the client's window from outside opens the quit box and leaves the client
# running; clicking the box's OK ends it with status 0 and no error box.
set -eu
. "$(dirname "$0")/lib.sh"
app_start "$1" 420

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr \
    ZOR_TRACE=1
own_display
cp -R "$BIN/../sample/." . || fail "no sample folder"
"$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"

start "$BIN/loopback-server" --port 0 --key-file "$BIN/../loopback.key" >server.out
SERVER=$!
wait_line server.out '^port ' "$SERVER" || fail "loopback server printed no port"
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)

start "$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>run.err
CLIENT=$!
WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window titled Korvalin ($(cat run.err))"
# Before its login screen is up, a close request ends the client by design.
wait_line run.err '^state [0-9]* -> 1$' "$CLIENT" || fail "no login screen ($(cat run.err))"

"$BIN/xwin" close "$WINDOW" || fail "close request not sent"
# A screenshot is a frame drawn after the request: a client that quit draws none.
press_until "$WINDOW" Print has_shot ||
    fail "no frame after the close request ($(cat run.err))"
! ended "$CLIENT" || fail "the close request ended the client"

click_ok "$WINDOW" "$CLIENT"
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after OK"
! grep -q "^Exception:" run.err || fail "a box while running: $(cat run.err)"
echo "ok"
