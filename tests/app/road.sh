# The road into the lobby for the app tests that go on from there (sourced after lib.sh):
# the loopback world with its trace, the client logged in as dancer1, a server and a
# channel chosen, state 3 reached. Every wait polls for an event under the test's one
# deadline.

WORLD=$(cd "$(dirname "$0")/../../sample" && pwd)/world.txt

# Positions in the layouts (window coordinates).
ROAD_USERNAME="430 284"
ROAD_PASSWORD="430 320"
ROAD_BOX_CLOSE="400 352"
ROAD_CHANNEL0="366 44"
ROAD_ENTER="568 552"
# "否" of the lobby's two-button notice box; on the bare lobby the place is empty panel.
ROAD_NOTICE_NO="448 352"

# road_start: the test's display, a copy of the sample pack, the world's server (trace in
# server.out) and the client (stderr in run.err) on its login screen; sets SERVER, CLIENT
# and WINDOW.
road_start() {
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
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)
    start "$BIN/ZorOnline" 127.0.0.1 "$port" 0 2>run.err
    CLIENT=$!
    WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window titled Korvalin ($(cat run.err))"
    wait_line run.err '^state 0 -> 1$' "$CLIENT" || fail "no login screen ($(cat run.err))"
    # The window takes the keyboard with a first click (on the logo).
    "$BIN/xwin" click "$WINDOW" 400 100 || fail "click"
}

# road_type TEXT: one key each; a space by its key name.
road_type() {
    text=$1
    while [ -n "$text" ]; do
        rest=${text#?}
        char=${text%"$rest"}
        [ "$char" = " " ] && char=space
        "$BIN/xwin" key "$WINDOW" "$char" || return 1
        text=$rest
    done
}

# road_fill X Y TEXT: clicks the edit at X Y, empties it of up to 12 characters, types TEXT.
road_fill() {
    "$BIN/xwin" click "$WINDOW" "$1" "$2" || return 1
    "$BIN/xwin" key "$WINDOW" End || return 1
    n=0
    while [ "$n" -lt 12 ]; do
        "$BIN/xwin" key "$WINDOW" BackSpace || return 1
        n=$((n + 1))
    done
    road_type "$3"
}

road_count() { grep -c -- "$2" "$1" 2>/dev/null || true; }

# road_lobby: logs in as dancer1 (typed again until the server has a request of the full
# size: keys sent before the window has the keyboard are lost, and a short request is
# refused with a box), then chooses the first channel until state 3 runs.
road_lobby() {
    while :; do
        before=$(road_count server.out '^in 1000 ')
        closes=$(road_count server.out '^close ')
        road_fill $ROAD_USERNAME dancer1 || fail "typing"
        road_fill $ROAD_PASSWORD step1234 && "$BIN/xwin" key "$WINDOW" Return || fail "typing"
        more() { [ "$(road_count server.out '^in 1000 ')" -gt "$before" ]; }
        wait_until -s 3 -p "$CLIENT" more || true
        grep '^in 1000 ' server.out | tail -n 1 | grep -q ' 22$' && break
        [ "$(date +%s)" -lt "$DEADLINE" ] && ! ended "$CLIENT" ||
            fail "no login request ($(cat server.out))"
        closed() { [ "$(road_count server.out '^close ')" -gt "$closes" ]; }
        wait_until -s 5 -p "$CLIENT" closed || true
        "$BIN/xwin" click "$WINDOW" $ROAD_BOX_CLOSE || true
    done
    wait_line run.err '^state 1 -> 2$' "$CLIENT" || fail "no server list ($(cat run.err))"
    enter() {
        "$BIN/xwin" click "$WINDOW" $ROAD_CHANNEL0 2>/dev/null || true
        "$BIN/xwin" click "$WINDOW" $ROAD_ENTER 2>/dev/null || true
        has_line run.err '^state 2 -> 3$'
    }
    wait_until -p "$CLIENT" enter || fail "no lobby ($(cat run.err))"
    # The lobby's start-up exchange ends with the bag (7001), which takes the wait box away.
    wait_line server.out '^out 7001 ' "$CLIENT" || fail "no 7001 ($(cat server.out))"
}

# road_no_notice: answers No to a notice box the lobby may be showing (the world's level
# prize comes after the bag list; Yes would open the mail). Steps that click on the lobby
# call it before each try: the box has no event of its own to wait for.
road_no_notice() { "$BIN/xwin" click "$WINDOW" $ROAD_NOTICE_NO 2>/dev/null || true; }

# road_end: SIGTERM ends the client with status 0, and no box was printed.
road_end() {
    kill -TERM "$CLIENT"
    wait_exit "$CLIENT" || fail "the client did not end on SIGTERM"
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM ($(tail -n 20 run.err))"
    ! grep -q "^Exception:" run.err || fail "a box: $(cat run.err)"
}
