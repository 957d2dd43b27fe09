#!/bin/sh
# The match road from the server selection: the match server and its channel, EnterRoom,
# the match page's enter; the match lobby asks for the match time and the world seats dancer1 as a spectator
# (place 6) in its normal match room. The room's countdown runs out, 4041 starts the match
# state, which asks for the five rounds' songs, the ranks, the countdown's start and plays
# the first round beside the scripted players. A spectator leaves with Ctrl+Q (3005, the
# world's 3006) for the lobby. SIGTERM ends the client with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

# The sample world with a short match clock: seated at once in the match lobby, the match
# starting 200 ms after the room's 2500, no leave lock; each round starting at its 4028,
# the scripted players reporting every 500 ms.
sed -e 's/^match .*/match end=200 bonus=5000 seat=1/' "$ROAD_WORLD" >match-world.txt
echo "playtimes matchlead=0 step=500" >>match-world.txt
ROAD_WORLD="$WORK/match-world.txt"

# The match server: the selection's sixth server button (index 5).
road_start
road_match_lobby 120 250
wait_line run.err '^state 4 -> 7$' "$CLIENT" || fail "no match room ($(cat run.err))"
wait_line run.err '^state 7 -> 11$' "$CLIENT" || fail "no match ($(cat run.err))"
# Ctrl+Q for the leave below: the client reads a key's modifiers from the frame before it,
# so Control goes down now, frames before the q.
"$BIN/xwin" press "$WINDOW" Control_L || fail "Control not sent"

road_in_order in 2048 4039 2500 2031 || fail "the room's requests ($(road_ids in))"
road_in_order out 2501 4041 || fail "the room's answers ($(road_ids out))"

# The match's requests and the world's answers: five songs, the ranks, the countdown.
five() { [ "$(road_count server.out "^$1 $2 ")" -ge 5 ]; }
wait_until -p "$CLIENT" five in 2503 || fail "not five 2503 ($(cat server.out))"
wait_until -p "$CLIENT" five out 2504 || fail "not five 2504 ($(cat server.out))"
wait_line server.out '^out 2506 ' "$CLIENT" || fail "no 2506 ($(cat server.out))"
wait_line server.out '^out 4028 ' "$CLIENT" || fail "no 4028 ($(cat server.out))"
road_in_order in 2503 2511 4027 || fail "the match's requests ($(road_ids in))"
# The scripted players' score reports (a spectator sends none of its own).
wait_line server.out '^out 4015 ' "$CLIENT" || fail "no 4015 ($(cat server.out))"

# Ctrl+Q: the spectator's leave, held until the world answers.
press_until "$WINDOW" q has_line server.out '^out 3006 ' || fail "no 3006 ($(cat server.out))"
"$BIN/xwin" release "$WINDOW" Control_L || true
grep -q '^in 3005 ' server.out || fail "no 3005 ($(cat server.out))"
wait_line run.err '^state 11 -> 3$' "$CLIENT" || fail "no way back ($(cat run.err))"
road_end
echo "ok"
