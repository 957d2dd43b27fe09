#!/bin/sh
# From the lobby road on: a double click on the sample room's row (the third of the first
# page) enters it; the five scripted players come in (3004) and get ready (4009); "start"
# sends 4010, the world's 4011 answers, and the client goes on to the playing state
# (state 10). SIGTERM ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

road_start
road_lobby

# Positions in the layouts: the third row of the lobby's list, the room's "start".
ROW2="234 188"
START="700 540"

# The client samples the mouse once a frame: the clicks' gap grows from try to try until it
# spans a frame of the loaded machine.
GAP=100
join() {
    road_no_notice
    "$BIN/xwin" dblclick "$WINDOW" $ROW2 $GAP || return 1
    GAP=$((GAP >= 400 ? 100 : GAP + 100))
    wait_until -s 3 -p "$CLIENT" has_line server.out '^in 3002 '
}
wait_until -p "$CLIENT" join || fail "no 3002 ($(cat server.out))"
wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"

five() { [ "$(road_count server.out "^out $1 ")" -ge 5 ]; }
wait_until -p "$CLIENT" five 3004 || fail "not five 3004 ($(cat server.out))"
wait_until -p "$CLIENT" five 4009 || fail "not five 4009 ($(cat server.out))"

start_game() {
    "$BIN/xwin" click "$WINDOW" $START || return 1
    wait_until -s 3 -p "$CLIENT" has_line server.out '^in 4010 '
}
wait_until -p "$CLIENT" start_game || fail "no 4010 ($(cat server.out))"
wait_line server.out '^out 4011 ' "$CLIENT" || fail "no 4011 ($(cat server.out))"
wait_line run.err '^state 6 -> 10$' "$CLIENT" || fail "no playing state ($(cat run.err))"

road_end
echo "ok"
