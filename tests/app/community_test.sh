#!/bin/sh
# From the lobby road on: the mail button asks for the list (6000 in, 6001 out), the first
# row for its content (6002 in, 6003 out), Esc closes the mail; "community" leads to the
# square (state 15), whose mail request brings the world's invitation (2058); its box's OK
# joins (3002 in, 3003 out) and the client goes on into the room (state 6). No box is
# printed; SIGTERM ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

road_start
road_lobby

# Positions in the layouts: the lobby's "NotesButton" (and its flashing twin), the mail
# list's first row, the lobby's "community", the OK of a two-button box.
NOTES="711 191"
FIRST_ROW="150 60"
COMMUNITY="314 18"
BOX_OK="352 352"

# The mail: once it takes clicks, its list asked for and come.
opened=$(road_count run.err '^dialog open$')
road_click $NOTES
road_dialog_wait "$opened" || fail "no mail dialog ($(cat run.err))"
wait_line server.out '^in 6000 ' "$CLIENT" || fail "no 6000 ($(cat server.out))"
wait_line server.out '^out 6001 ' "$CLIENT" || fail "no 6001 ($(cat server.out))"

# The first row once the list is in: the list shows no event of its own, so each click is
# waited for and the content asked for is checked.
read_first() {
    road_click $FIRST_ROW
    has_line server.out '^in 6002 '
}
wait_until -p "$CLIENT" read_first || fail "no 6002 ($(cat server.out))"
wait_line server.out '^out 6003 ' "$CLIENT" || fail "no 6003 ($(cat server.out))"

# Esc once: a second one, with the mail closed, would leave the lobby. It acts on its
# release, through the lobby's screen, which the list has turned on again.
wait_until -p "$CLIENT" road_screen_on || fail "the lobby's screen stays off ($(cat run.err))"
road_escape

# The closed mail can still take a click made right after its last frame: "community" is
# clicked again while the lobby stays. A click during the departure meets its wait box.
road_click_until $COMMUNITY 5 has_line run.err '^state 3 -> 15$' || fail "no square ($(cat run.err))"
wait_line server.out '^out 2058 ' "$CLIENT" || fail "no 2058 ($(cat server.out))"
# The invitation's box, once it takes clicks.
invited() { sed -n '/^state 3 -> 15$/,$p' run.err | grep -q '^dialog open$'; }
wait_until -p "$CLIENT" invited || fail "no invitation box ($(cat run.err))"
road_click $BOX_OK
wait_line server.out '^in 3002 ' "$CLIENT" || fail "no 3002 ($(cat server.out))"
wait_line server.out '^out 3003 ' "$CLIENT" || fail "no 3003 ($(cat server.out))"
wait_line run.err '^state 15 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"

road_end
echo "ok"
