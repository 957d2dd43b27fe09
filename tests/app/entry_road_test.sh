#!/bin/sh
# Two clients in turn against one traced loopback server. A wrong password stays on the
# login screen with the connection closed, and SIGTERM ends that client with 0. Then the
# road into the lobby as a player takes it: the account and the password typed, the
# account remembered, a server and a channel chosen, the lobby reached, SIGTERM. The login
# screen's and the server list's web pages come from the loopback world and load. No
# password shows up in any output or file.
set -eu
. "$(dirname "$0")/lib.sh"
WORLD=$(cd "$(dirname "$0")/../../sample" && pwd)/world.txt
app_start "$1" 420

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr \
    ZOR_TRACE=1
own_display
cp -R "$BIN/../sample/." . || fail "no sample folder"
"$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"
rm -f login.dat

start "$BIN/loopback-server" --port 0 --world "$WORLD" --trace \
    --key-file "$BIN/../loopback.key" --pages web >server.out 2>server.err
SERVER=$!
wait_line server.out '^port ' "$SERVER" || fail "loopback server printed no port"
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)
web_pages server.out

# Positions in the layouts (window coordinates).
PASSWORD="430 320"
SAVE_ID="338 354"
SERVER0="120 70"
CHANNEL0="366 44"
ENTER="568 552"

# launch LOG: a client (CLIENT, its WINDOW) with its stderr in LOG, once its login screen
# runs and has the keyboard (the account edit has the focus).
launch() {
    LOG=$1
    start "$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>"$LOG"
    CLIENT=$!
    WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window ($(cat "$LOG"))"
    wait_line "$LOG" '^state 0 -> 1$' "$CLIENT" || fail "no login screen ($(cat "$LOG"))"
    focus_window "$WINDOW" "$CLIENT" "$LOG" || fail "no keyboard focus ($(cat "$LOG"))"
}

# log_in ACCOUNT PASSWORD [save]: types the account, checks SaveID with save, clicks the
# password's edit, types the password and presses Return there (a click outside the edits
# takes the keyboard from them, and Return acts only in an edit).
log_in() {
    "$BIN/xwin" type "$WINDOW" "$1" || fail "keys not sent"
    if [ $# -ge 3 ]; then
        click_at "$WINDOW" "$CLIENT" $SAVE_ID "$LOG" || fail "SaveID not clicked ($(cat "$LOG"))"
    fi
    click_at "$WINDOW" "$CLIENT" $PASSWORD "$LOG" || fail "password edit not clicked"
    "$BIN/xwin" type "$WINDOW" "$2" || fail "keys not sent"
    "$BIN/xwin" key "$WINDOW" Return || fail "Return not sent"
}

# stop: SIGTERM ends the client with 0 and without an error box.
stop() {
    kill -TERM "$CLIENT"
    wait_exit "$CLIENT" || fail "the client did not end on SIGTERM"
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
    ! grep -q "^Exception:" "$LOG" || fail "a box: $(cat "$LOG")"
}

# The server's trace from the road's first line (line ROAD_FROM on).
road_trace() { tail -n +"$ROAD_FROM" server.out; }
count() { road_trace | grep -c -- "$1" || true; }

# A wrong password: refused, the connection closed, no 2066, the login screen stays.
launch refused.err
log_in dancer1 wrong99
refused() { grep -v '^page ' server.out | tr '\n' ' ' | grep -q 'open 1 in 1000 21 out 1001 4 close 1 '; }
wait_until -p "$CLIENT" refused || fail "no refusal in the trace: $(cat server.out)"
stop
[ "$(grep -c '^in ' server.out)" -eq 1 ] || fail "a request after the refusal: $(cat server.out)"
! grep -q '^state 1 -> 2$' refused.err || fail "a refused login went on"

ROAD_FROM=$(($(wc -l <server.out) + 1))
launch road.err
# The login screen's page, complete (its top-level document and the page's address).
wait_line road.err "^page loaded $WEB_SITE/gameweb/login_ad.html\$" "$CLIENT" ||
    fail "the login page did not load ($(cat road.err))"
log_in dancer1 step1234 save
wait_line road.err '^state 1 -> 2$' "$CLIENT" || fail "no server list ($(cat road.err))"
# The selection takes clicks once its list is whole (the second 2066, the box closed)
# and its panels are in (1007).
selecting() { [ "$(count '^in 2066 ')" -ge 2 ] && [ "$(count '^in 1007 ')" -ge 1 ]; }
wait_until -p "$CLIENT" selecting || fail "no selection ($(road_trace))"
wait_line road.err "^page loaded $WEB_SITE/gameweb/gundong_v22.html\$" "$CLIENT" ||
    fail "the server list's page did not load ($(cat road.err))"
for place in "$SERVER0" "$CHANNEL0" "$ENTER"; do
    # shellcheck disable=SC2086
    click_at "$WINDOW" "$CLIENT" $place road.err || fail "no click at $place ($(cat road.err))"
done
wait_line road.err '^state 2 -> 3$' "$CLIENT" || fail "no lobby ($(cat road.err))"

# The road's requests in order (1007 and the second 2066 may come either way round).
IDS=$(road_trace | sed -n 's/^in \([0-9]*\) [0-9]*$/\1/p' |
    grep -E '^(1000|2066|1018|1002|2041|1007|1004)$' | tr '\n' ' ')
case "$IDS" in
"1000 2066 1018 1002 2041 1007 2066 1004 "* | "1000 2066 1018 1002 2041 2066 1007 1004 "*) ;;
*) fail "messages out of order: $IDS" ;;
esac
road_trace | grep -q '^in 1000 22$' || fail "a login request not of the typed texts' size"
[ "$(cat login.dat)" = dancer1 ] || fail "login.dat holds '$(cat login.dat)'"
stop

! grep -rq -e step1234 -e wrong99 . || fail "a password in $(grep -rl -e step1234 -e wrong99 .)"
echo "ok"
