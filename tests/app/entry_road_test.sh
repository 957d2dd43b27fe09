#!/bin/sh
# The road into the lobby as a player takes it: a wrong password first, which stays on
# the login screen with the connection closed; then the account and the password typed,
# the account remembered, a server and a channel chosen, the lobby reached. SIGTERM ends
# the client with 0, and no password shows up in any output or file.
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
    --key-file "$BIN/../loopback.key" >server.out 2>server.err
SERVER=$!
wait_line server.out '^port ' "$SERVER" || fail "loopback server printed no port"
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)

# type_text TEXT: one key each (a lost key makes the request short: see log_in).
type_text() {
    text=$1
    while [ -n "$text" ]; do
        rest=${text#?}
        "$BIN/xwin" key "$WINDOW" "${text%"$rest"}" || return 1
        text=$rest
    done
}

# fill X Y TEXT: clicks the edit at X Y, empties it (not needed on a first try) and
# types TEXT.
fill() {
    "$BIN/xwin" click "$WINDOW" "$1" "$2" || return 1
    if [ "$tries" -gt 0 ]; then
        "$BIN/xwin" key "$WINDOW" End || return 1
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            "$BIN/xwin" key "$WINDOW" BackSpace || return 1
        done
    fi
    type_text "$3"
}

# log_in ACCOUNT PASSWORD [save]: types both (checking SaveID once, with save) and presses
# Return until the server has a login request of their size (keys sent before the window
# has the focus are lost; a short request is refused, and its box closed before the next
# try).
log_in() {
    size=$((${#1} + ${#2} + 7))
    save=${3:-}
    tries=0
    while :; do
        before=$(grep -c '^in 1000 ' server.out || true)
        closes=$(grep -c '^close ' server.out || true)
        fill $USERNAME "$1" || return 1
        # Typing took frames: the screen takes the click by now.
        if [ -n "$save" ]; then
            "$BIN/xwin" click "$WINDOW" $SAVE_ID || return 1
            save=""
        fi
        fill $PASSWORD "$2" && "$BIN/xwin" key "$WINDOW" Return || return 1
        more() { [ "$(grep -c '^in 1000 ' server.out || true)" -gt "$before" ]; }
        wait_until -s 3 -p "$CLIENT" more || true
        grep '^in 1000 ' server.out | tail -n 1 | grep -q " $size\$" && return 0
        [ "$(date +%s)" -lt "$DEADLINE" ] && ! ended "$CLIENT" || return 1
        closed() { [ "$(grep -c '^close ' server.out || true)" -gt "$closes" ]; }
        wait_until -s 5 -p "$CLIENT" closed || true
        "$BIN/xwin" click "$WINDOW" $BOX_CLOSE || true
        tries=$((tries + 1))
    done
}

# The ids of the road's messages among the lines read, in order.
road_ids() {
    sed -n 's/^in \([0-9]*\) [0-9]*$/\1/p' | grep -E '^(1000|2066|1018|1002|2041|1007|1004)$' |
        tr '\n' ' '
}

# Positions in the layouts (window coordinates).
USERNAME="430 284"
PASSWORD="430 320"
BOX_CLOSE="400 352"
SAVE_ID="338 354"
CHANNEL0="366 44"
ENTER="568 552"

start "$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>run.err
CLIENT=$!
WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window titled Korvalin ($(cat run.err))"
wait_line run.err '^state 0 -> 1$' "$CLIENT" || fail "no login screen ($(cat run.err))"
# The window takes the keyboard with a first click (on the logo).
"$BIN/xwin" click "$WINDOW" 400 100 || fail "click"

# A wrong password: refused, the connection closed, no 2066, the login screen stays.
# SaveID is checked on the first try, before any box can be in the way; it stays checked.
log_in dancer1 wrong99 save || fail "no login request ($(cat server.out))"
refused() { tr '\n' ' ' <server.out | grep -q 'in 1000 21 out 1001 4 close '; }
wait_until -p "$CLIENT" refused || fail "no refusal in the trace: $(cat server.out)"
! grep -q '^in 2066 ' server.out || fail "2066 after a refusal"
! grep -q '^state 1 -> 2$' run.err || fail "a refused login went on"
"$BIN/xwin" click "$WINDOW" $BOX_CLOSE || true
cp server.out refused.out

log_in dancer1 step1234 || fail "no second login request ($(cat server.out))"
wait_line run.err '^state 1 -> 2$' "$CLIENT" || fail "no server list ($(cat run.err))"

enter_lobby() {
    "$BIN/xwin" click "$WINDOW" $CHANNEL0 2>/dev/null || true
    "$BIN/xwin" click "$WINDOW" $ENTER 2>/dev/null || true
    has_line run.err '^state 2 -> 3$'
}
wait_until -p "$CLIENT" enter_lobby || fail "no lobby ($(cat run.err))"

# The road's requests after the accepted login, in order (1007 and the second 2066 may
# come either way round).
# Short requests of lost keys were refused before the accepted one: from the last.
IDS=$(tail -n +"$(($(wc -l <refused.out) + 1))" server.out | road_ids | sed 's/^\(1000 \)*/1000 /')
case "$IDS" in
"1000 2066 1018 1002 2041 1007 2066 1004 "* | "1000 2066 1018 1002 2041 2066 1007 1004 "*) ;;
*) fail "messages out of order: $IDS" ;;
esac
[ "$(cat login.dat)" = dancer1 ] || fail "login.dat holds '$(cat login.dat)'"

kill -TERM "$CLIENT"
wait_exit "$CLIENT" || fail "the client did not end on SIGTERM"
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
! grep -q "^Exception:" run.err || fail "a box: $(cat run.err)"
! grep -rq -e step1234 -e wrong99 . || fail "a password in $(grep -rl -e step1234 -e wrong99 .)"
echo "ok"
