#!/bin/sh
# From the lobby road on: "community" leads to the square (state 15), whose invitation box
# is cancelled; "family" opens the family window, which asks for the totals (7523 in,
# 7524 out) and then the three lists (7518 in three times); "Button2" asks for the first
# page of families (7516 in, 7517 out); Esc closes the window; "exit" goes back to the
# lobby (state 3). No box is printed; SIGTERM ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

road_start
road_lobby

# Positions in the layouts: the lobby's "community", the Cancel of a two-button box, the
# square's "family" and "exit", the family window's "Button2".
COMMUNITY="314 18"
BOX_CANCEL="448 352"
FAMILY="280 440"
FAMILY_LIST="248 60"
EXIT="710 535"

road_click $COMMUNITY
wait_line run.err '^state 3 -> 15$' "$CLIENT" || fail "no square ($(cat run.err))"
# The world invites to its open room once the square has asked for mail: declined.
wait_line server.out '^out 2058 ' "$CLIENT" || fail "no 2058 ($(cat server.out))"
invited() { sed -n '/^state 3 -> 15$/,$p' run.err | grep -q '^dialog open$'; }
wait_until -p "$CLIENT" invited || fail "no invitation box ($(cat run.err))"
closed=$(road_count run.err '^dialog closed$')
road_click $BOX_CANCEL
declined() { [ "$(road_count run.err '^dialog closed$')" -gt "$closed" ] && road_screen_on; }
wait_until -p "$CLIENT" declined || fail "the invitation stays ($(cat run.err))"

opened=$(road_count run.err '^dialog open$')
road_click $FAMILY
road_dialog_wait "$opened" || fail "no family window ($(cat run.err))"
wait_line server.out '^in 7523 ' "$CLIENT" || fail "no 7523 ($(cat server.out))"
wait_line server.out '^out 7524 ' "$CLIENT" || fail "no 7524 ($(cat server.out))"
lists() { [ "$(road_count server.out '^in 7518 ')" -ge 3 ]; }
wait_until -p "$CLIENT" lists || fail "no three 7518 ($(cat server.out))"

road_click $FAMILY_LIST
wait_line server.out '^in 7516 ' "$CLIENT" || fail "no 7516 ($(cat server.out))"
wait_line server.out '^out 7517 ' "$CLIENT" || fail "no 7517 ($(cat server.out))"

# Esc once: a second one would leave the square. It acts on its release, through the
# square's screen, which the totals have turned on again.
wait_until -p "$CLIENT" road_screen_on || fail "the square's screen stays off ($(cat run.err))"
road_escape

road_click $EXIT
wait_line run.err '^state 15 -> 3$' "$CLIENT" || fail "no lobby ($(cat run.err))"

road_end
echo "ok"
