#!/bin/sh
# From the lobby road on, with the mode rooms in the world: a double click on the team
# room's row (the fourth of the first page) enters it; "start" sends 4012, the world's
# 4013 answers and the client goes on to the playing state (state 10). With no key
# pressed the first round runs to its end: the countdown's time (4027, 4028), the own
# fighter out when its life runs out (4020) while the world's fighter dances on, the
# round's end (4021) and the round switch (4022). SIGTERM ends the client with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

ROAD_MODES=1
road_start
road_lobby

# Positions in the layouts: the fourth row of the lobby's list; the room's "start".
ROW3="234 234"
START="700 540"

road_join $ROW3 || fail "no 3002 ($(cat server.out))"
wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"
wait_until -p "$CLIENT" road_screen_on || fail "the room takes no clicks ($(cat run.err))"

road_click $START
wait_line server.out '^in 4012 ' "$CLIENT" || fail "no 4012 ($(cat server.out))"
wait_line server.out '^out 4013 ' "$CLIENT" || fail "no 4013 ($(cat server.out))"
wait_line run.err '^state 6 -> 10$' "$CLIENT" || fail "no playing state ($(cat run.err))"

# The first round and its switch, in this order.
wait_line server.out '^out 4022 ' "$CLIENT" || fail "no round switch ($(cat server.out))"
order=$(sed -n -e 's/^\(in\|out\) \(4012\|4013\|4027\|4028\|4020\|4021\|4022\) .*/\1 \2/p' \
    -e '/^out 4022$/q' server.out | tr '\n' ',')
[ "$order" = "in 4012,out 4013,in 4027,out 4028,out 4020,in 4021,out 4022," ] ||
    fail "the exchange: $order"

road_end
echo "ok"
