#!/bin/sh
# The stage road from the server selection: the stage server and its channel, EnterRoom;
# the match lobby asks for the match time and the world seats dancer1 at once as a
# spectator (place 6) in the stage room beside the costume opponent. Soon after the room's
# 2500 the start push (4041, no tip asked before it) starts the stage state, which asks for
# the five stages' songs, the stage events and the countdown's start and plays the first
# stage beside the scripted players. A spectator leaves with Ctrl+Q (3005, the fade, 1009)
# for the web page. SIGTERM ends the client with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

# The sample world with the run starting 200 ms after the room's 2500, each stage at its
# 4028, the scripted players reporting every 500 ms.
cp "$ROAD_WORLD" stage-world.txt
echo "playtimes matchlead=0 step=500 stagestart=200" >>stage-world.txt
ROAD_WORLD="$WORK/stage-world.txt"

# The stage server: the selection's seventh server button (index 6).
road_start
road_match_lobby 120 286
wait_line run.err '^state 4 -> 8$' "$CLIENT" || fail "no stage room ($(cat run.err))"
wait_line run.err '^state 8 -> 12$' "$CLIENT" || fail "no stage run ($(cat run.err))"
# Ctrl+Q for the leave below: the client reads a key's modifiers from the frame before it,
# so Control goes down now, frames before the q.
"$BIN/xwin" press "$WINDOW" Control_L || fail "Control not sent"

road_in_order in 4039 2500 2031 || fail "the room's requests ($(road_ids in))"
road_in_order out 2501 4041 || fail "the room's answers ($(road_ids out))"
# A spectator asks for no tip before the start push.
! sed -n '1,/^out 4041 /p' server.out | grep -q '^in 2048 ' ||
    fail "a tip asked before 4041 ($(road_ids in))"

# The run's requests and the world's answers: five songs, the stage events, the start.
five() { [ "$(road_count server.out "^$1 $2 ")" -ge 5 ]; }
wait_until -p "$CLIENT" five in 2503 || fail "not five 2503 ($(cat server.out))"
wait_until -p "$CLIENT" five out 2504 || fail "not five 2504 ($(cat server.out))"
wait_line server.out '^out 2512 ' "$CLIENT" || fail "no 2512 ($(cat server.out))"
wait_line server.out '^out 4028 ' "$CLIENT" || fail "no 4028 ($(cat server.out))"
road_in_order in 2503 2511 4027 || fail "the run's requests ($(road_ids in))"
road_in_order out 2504 2512 4028 || fail "the run's answers ($(road_ids out))"
# The scripted players' step reports (a spectator sends none of its own).
wait_line server.out '^out 4015 ' "$CLIENT" || fail "no 4015 ($(cat server.out))"

# Ctrl+Q: the spectator's leave, held until the client closes the run.
press_until "$WINDOW" q has_line server.out '^in 3005 ' || fail "no 3005 ($(cat server.out))"
"$BIN/xwin" release "$WINDOW" Control_L || true
wait_line server.out '^in 1009 ' "$CLIENT" || fail "no 1009 ($(cat server.out))"
wait_line run.err '^state 12 -> 16$' "$CLIENT" || fail "no way out ($(cat run.err))"
road_end
echo "ok"
