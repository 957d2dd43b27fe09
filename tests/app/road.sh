# The road into the lobby for the app tests that go on from there (sourced after lib.sh):
# the loopback world with its trace, the client logged in as dancer1, a server and a
# channel chosen, state 3 reached. Each step waits for the client's trace of what it
# did (ZOR_TRACE=1: states, the focus, handled clicks) under the test's one deadline.

# The sample folder: beside the tests' folder, unless the sourcing script names it.
ROAD_SAMPLE=${ROAD_SAMPLE:-$(cd "$(dirname "$0")/../../sample" && pwd)}
# The sample world without its online prize: its notice box would come up three seconds
# into the lobby, on top of whatever a test clicks then.
ROAD_WORLD=$ROAD_SAMPLE/world.txt
# The mode rooms, joined to it when a test sets ROAD_MODES=1 before road_start.
ROAD_MODES_WORLD=$ROAD_SAMPLE/world-modes.txt

# Positions in the layouts (window coordinates).
ROAD_PASSWORD="430 320"
ROAD_SERVER0="120 70"
ROAD_CHANNEL0="366 44"
ROAD_ENTER="568 552"
# "否" of the lobby's two-button notice box.
ROAD_MAIL_NO="448 352"

# road_start: the test's display, a copy of the sample pack, the world's server with the
# sample's web pages (trace in server.out; the pages' site in WEB_SITE) and the client
# (ROAD_CLIENT, else the build's; stderr in run.err) on its login screen with the keyboard;
# sets SERVER, CLIENT and WINDOW.
road_start() {
    export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr \
        ZOR_TRACE=1
    # The display starts while the pack is copied and the world's server starts.
    own_display_start
    cp -R "$BIN/../sample/." . || fail "no sample folder"
    "$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"
    rm -f login.dat
    grep -v '^prize ' "$ROAD_WORLD" >world.txt
    [ "${ROAD_MODES:-0}" = 0 ] || cat "$ROAD_MODES_WORLD" >>world.txt
    start "$BIN/loopback-server" --port 0 --world world.txt --headers headers --trace \
        --key-file "$BIN/../loopback.key" --pages web >server.out 2>server.err
    SERVER=$!
    wait_line server.out '^port ' "$SERVER" || fail "loopback server printed no port"
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)
    web_pages server.out
    own_display_wait
    start "${ROAD_CLIENT:-$BIN/ZorOnline}" 127.0.0.1 "$port" 0 2>run.err
    CLIENT=$!
    WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window titled Korvalin ($(cat run.err))"
    wait_line run.err '^state 0 -> 1$' "$CLIENT" || fail "no login screen ($(cat run.err))"
    focus_window "$WINDOW" "$CLIENT" run.err || fail "no keyboard focus ($(cat run.err))"
}

# road_click X Y: a click at X Y, handled.
road_click() {
    click_at "$WINDOW" "$CLIENT" "$1" "$2" run.err || fail "no click at $1 $2 ($(cat run.err))"
}

# road_click_until X Y SECONDS COMMAND...: clicks at X Y, and again whenever COMMAND has
# not succeeded SECONDS after a click: a loaded client can drop a click. False once the
# client ended or at the deadline.
road_click_until() {
    local x y seconds
    x=$1
    y=$2
    seconds=$3
    shift 3
    while :; do
        road_click "$x" "$y"
        wait_until -p "$CLIENT" -s "$seconds" "$@" && return 0
        ! ended "$CLIENT" && [ "$(date +%s)" -lt "$DEADLINE" ] || return 1
    done
}

road_count() { grep -c -- "$2" "$1" 2>/dev/null || true; }

# road_selection: logs in as dancer1 (the account edit has the keyboard; Return acts in the
# password's edit) and waits until the server and channel selection takes clicks.
road_selection() {
    "$BIN/xwin" type "$WINDOW" dancer1 || fail "keys not sent"
    road_click $ROAD_PASSWORD
    "$BIN/xwin" type "$WINDOW" step1234 || fail "keys not sent"
    "$BIN/xwin" key "$WINDOW" Return || fail "Return not sent"
    wait_line run.err '^state 1 -> 2$' "$CLIENT" || fail "no server list ($(cat run.err))"
    # The selection takes clicks once its list is whole (the second 2066) and its panels
    # are in (1007).
    selecting() {
        [ "$(road_count server.out '^in 2066 ')" -ge 2 ] &&
            [ "$(road_count server.out '^in 1007 ')" -ge 1 ]
    }
    wait_until -p "$CLIENT" selecting || fail "no selection ($(cat server.out))"
}

# road_lobby [COMMAND...]: road_selection, then the first server and channel chosen (and
# COMMAND run once they are); waits for the lobby's start-up exchange to end with the bag
# (7001).
road_lobby() {
    road_selection
    road_click $ROAD_SERVER0
    road_click $ROAD_CHANNEL0
    [ $# -eq 0 ] || "$@"
    road_click $ROAD_ENTER
    wait_line run.err '^state 2 -> 3$' "$CLIENT" || fail "no lobby ($(cat run.err))"
    wait_line server.out '^out 7001 ' "$CLIENT" || fail "no 7001 ($(cat server.out))"
    # The bag takes the lobby's wait box away (its screen on), and at once the question
    # about the new mail comes up: answered No once it takes clicks, the screen is on.
    asked() {
        sed -n '/^state 2 -> 3$/,$p' run.err | sed -n '/^screen on$/,$p' | grep -q '^dialog open$'
    }
    wait_until -p "$CLIENT" asked || fail "no question about the new mail ($(cat run.err))"
    road_click $ROAD_MAIL_NO
    wait_until -p "$CLIENT" road_screen_on || fail "the lobby stays behind a box ($(cat run.err))"
}

# road_join X Y: double clicks the lobby's room row at X Y until the world has the join
# (3002). The double click's gap must span a frame: it grows from try to try.
road_join() {
    ROAD_GAP=250
    wait_until -p "$CLIENT" road_join_try "$1" "$2"
}
road_join_try() {
    joins=$(road_count run.err "^click $1 $2\$")
    "$BIN/xwin" dblclick "$WINDOW" "$1" "$2" $ROAD_GAP || return 1
    ROAD_GAP=$((ROAD_GAP >= 450 ? 150 : ROAD_GAP + 100))
    wait_until -s 5 -p "$CLIENT" road_clicked_twice "$1" "$2" "$joins" || true
    wait_until -s 3 -p "$CLIENT" has_line server.out '^in 3002 '
}
road_clicked_twice() { [ "$(road_count run.err "^click $1 $2\$")" -ge $(($3 + 2)) ]; }

# road_dialog_wait N: waits for the N+1-th "dialog open" (a dialog or box taking clicks
# once its opening effects have played); N counted before what opens it.
road_dialog_wait() {
    opened() { [ "$(road_count run.err '^dialog open$')" -gt "$1" ]; }
    wait_until -p "$CLIENT" opened "$1"
}

# road_escape: one Esc (press and release: Esc acts on its release, a record of its own,
# not a key sampled once a frame) and the dialog on top closed by it.
road_escape() {
    escape_closed=$(road_count run.err '^dialog closed$')
    "$BIN/xwin" key "$WINDOW" Escape || fail "Escape not sent"
    escaped() { [ "$(road_count run.err '^dialog closed$')" -gt "$escape_closed" ]; }
    wait_until -p "$CLIENT" escaped || fail "Esc closed no dialog ($(cat run.err))"
}

road_screen_trace() { grep -e '^screen on$' -e '^screen off$' run.err; }

# road_screen_on: the state's screen takes input (its last trace is "screen on").
road_screen_on() { [ "$(road_screen_trace | tail -n 1)" = "screen on" ]; }

# road_end: SIGTERM ends the client with status 0, and no box was printed.
road_end() {
    kill -TERM "$CLIENT"
    wait_exit "$CLIENT" || fail "the client did not end on SIGTERM"
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM ($(tail -n 20 run.err))"
    ! grep -q "^Exception:" run.err || fail "a box: $(cat run.err)"
}

# road_match_lobby SERVER_X SERVER_Y: road_selection, then that server's first channel; a
# match or stage server's channel opens the web page first, whose enter asks for the
# channel (1004) once the page's fade-in has run, and the answer leads to the match lobby.
ROAD_WEB_ENTER="580 568"
road_match_lobby() {
    road_selection
    road_click "$1" "$2"
    road_click $ROAD_CHANNEL0
    road_click $ROAD_ENTER
    wait_line run.err '^state 2 -> 16$' "$CLIENT" || fail "no web page ($(cat run.err))"
    # A taken enter turns the screen off in the frame that handles the click, before the
    # click's trace: clicked again, a frame at a time, until one is taken.
    web_offs=$(road_count run.err '^screen off$')
    taken() { [ "$(road_count run.err '^screen off$')" -gt "$web_offs" ]; }
    while ! taken; do
        [ "$(date +%s)" -lt "$DEADLINE" ] || fail "the web page's enter was never taken"
        road_click $ROAD_WEB_ENTER
    done
    wait_line server.out '^in 1004 ' "$CLIENT" || fail "no 1004 ($(cat server.out))"
    wait_line run.err '^state 16 -> 4$' "$CLIENT" || fail "no match lobby ($(cat run.err))"
}

# road_ids IN|OUT: the ids of the trace's messages one way, in order, without repeats in a
# row.
road_ids() { sed -n "s/^$1 \([0-9]*\) .*/\1/p" server.out | uniq | tr '\n' ' '; }
# road_in_order DIRECTION ID...: the ids come one way in this order, others between them.
road_in_order() {
    direction=$1
    shift
    echo " $(road_ids "$direction")" | grep -q -- " $(echo "$*" | sed 's/ / \\(.* \\)*/g') "
}
