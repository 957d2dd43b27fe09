#!/bin/sh
# From the lobby road on: a right click on a stranger's row of the channel's users opens his
# card (2037 in, 2038 out); "AddFriend" adds him (2033 in, 2034 out), the box's button and
# then the card's "close" close both; the own card ("DetailButton") saves its details on
# "Confirm" (2043 in); a right click on the sample room's row opens its card (2084 in, 2085
# out) and its "enter" joins it (3002 in, state 3 -> 6). No box is printed; SIGTERM ends the
# client with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

# Positions in the layouts: the lobby's "AllUserButton"; the fifth row of "AllUserList"
# (the channel's users in the world's order: the own player, three friends and Quill come
# first, so a stranger's); the card's "AddFriend", "close" and "Confirm"; the one-button
# box's "Dialog-Close"; the lobby's "DetailButton"; the third row of the room list (the
# sample room, open); the room card's "enter".
ALL_USERS="542 261"
STRANGER_ROW="600 368"
ADD_FRIEND="516 481"
CARD_CLOSE="681 87"
CARD_CONFIRM="516 511"
BOX_CLOSE="400 352"
DETAIL="657 191"
ROOM_ROW2="234 188"
ROOM_ENTER="316 451"

road_start
road_lobby

more() { [ "$(road_count "$1" "$2")" -gt "$3" ]; }

# right_click X Y PATTERN: right clicks at X Y until a line matching PATTERN is in
# server.out. Right clicks are not traced: a click is sent again only while the lobby's
# screen still takes input, so one that opened a dialog is not repeated.
right_click() {
    seen=$(road_count server.out "$3")
    while ! more server.out "$3" "$seen"; do
        [ "$(date +%s)" -le "$DEADLINE" ] || fail "no ${3#^} ($(cat server.out))"
        ! ended "$CLIENT" || fail "the client ended ($(tail -n 20 run.err))"
        if road_screen_on; then
            "$BIN/xwin" rclick "$WINDOW" "$1" "$2" || fail "right click not sent"
        fi
        wait_until -s 3 -p "$CLIENT" more server.out "$3" "$seen" || true
    done
}

# closes_with X Y: a click at X Y and the dialog on top closed by it.
closes_with() {
    closed=$(road_count run.err '^dialog closed$')
    road_click "$1" "$2"
    wait_until -p "$CLIENT" more run.err '^dialog closed$' "$closed" ||
        fail "no dialog closed at $1 $2 ($(cat run.err))"
}

# A right click acts on the list of the ticked user tab, and none is ticked when the lobby
# starts: the channel's tab first, then the stranger's row selected and right clicked.
road_click $ALL_USERS
road_click $STRANGER_ROW
opened=$(road_count run.err '^dialog open$')
right_click $STRANGER_ROW '^in 2037 '
wait_line server.out '^out 2038 ' "$CLIENT" || fail "no 2038 ($(cat server.out))"
road_dialog_wait "$opened" || fail "no card ($(cat run.err))"

# click_until X Y PATTERN: clicks at X Y until a line matching PATTERN is in server.out.
# The card's buttons act once the card has read its 2038, which may come after the server
# sent it.
click_until() {
    seen=$(road_count server.out "$3")
    acted() {
        road_click "$1" "$2"
        wait_until -s 3 -p "$CLIENT" more server.out "$3" "$4"
    }
    wait_until -p "$CLIENT" acted "$1" "$2" "$3" "$seen" || fail "no ${3#^} ($(cat server.out))"
}

opened=$(road_count run.err '^dialog open$')
click_until $ADD_FRIEND '^in 2033 '
wait_line server.out '^out 2034 ' "$CLIENT" || fail "no 2034 ($(cat server.out))"
road_dialog_wait "$opened" || fail "no box for the new friend ($(cat run.err))"
closes_with $BOX_CLOSE
closes_with $CARD_CLOSE
wait_until -p "$CLIENT" road_screen_on || fail "the lobby stays behind the card ($(cat run.err))"

opened=$(road_count run.err '^dialog open$')
asked=$(road_count server.out '^out 2038 ')
road_click $DETAIL
road_dialog_wait "$opened" || fail "no own card ($(cat run.err))"
wait_until -p "$CLIENT" more server.out '^out 2038 ' "$asked" || fail "no 2038 ($(cat server.out))"
click_until $CARD_CONFIRM '^in 2043 '
wait_until -p "$CLIENT" road_screen_on || fail "the lobby stays behind the card ($(cat run.err))"

opened=$(road_count run.err '^dialog open$')
right_click $ROOM_ROW2 '^in 2084 '
wait_line server.out '^out 2085 ' "$CLIENT" || fail "no 2085 ($(cat server.out))"
road_dialog_wait "$opened" || fail "no room card ($(cat run.err))"
click_until $ROOM_ENTER '^in 3002 '
wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"

road_end
echo "ok"
