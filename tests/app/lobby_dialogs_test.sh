#!/bin/sh
# The lobby dialogs, in one of two runs (the second argument):
# - new: as newbie1, the new-character dialog takes right2 and OK (1015 in, 1016 out), Esc
#   Quit closes the tutorial dialog that follows (Esc reaches the selection, not the
#   tutorial), a channel is entered (state 2 -> 3), and the
#   options' save sends 2039;
# - pets: from the lobby road, PetShow asks for the pets and their storage (11010 and 11014
#   in, 11011 and 11015 out), its close button closes the pet dialog, and a double click on quick join's
#   first choice joins a room (3002 in, state 3 -> 6).
# No box is printed; SIGTERM ends the client with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420
RUN=${2:-new}

# Positions in the layouts: the new-character dialog's right2 and OK; the tutorial's Quit;
# the lobby's setting, PetShow and qiuckintoroom; the options' save; the pet dialog's close;
# quick join's check_1.
RIGHT2="592 240"
NEW_OK="400 464"
TUTORIAL_QUIT="400 474"
SETTING="488 18"
PETSHOW="657 221"
QUICK="108 57"
SAVE="400 478"
PET_CLOSE="644 68"
CHECK1="272 257"

road_start
if [ "$RUN" = new ]; then
    "$BIN/xwin" type "$WINDOW" newbie1 || fail "keys not sent"
    road_click $ROAD_PASSWORD
    "$BIN/xwin" type "$WINDOW" step1234 || fail "keys not sent"
    "$BIN/xwin" key "$WINDOW" Return || fail "Return not sent"
    wait_line run.err '^state 1 -> 2$' "$CLIENT" || fail "no server list ($(cat run.err))"
    # The login's wait box opened a dialog before: the one after the state counts.
    created() { sed -n '/^state 1 -> 2$/,$p' run.err | grep -q '^dialog open$'; }
    wait_until -p "$CLIENT" created || fail "no new-character dialog ($(cat run.err))"
    road_click $RIGHT2
    opened=$(road_count run.err '^dialog open$')
    road_click $NEW_OK
    wait_line server.out '^in 1015 ' "$CLIENT" || fail "no 1015 ($(cat server.out))"
    wait_line server.out '^out 1016 ' "$CLIENT" || fail "no 1016 ($(cat server.out))"
    road_dialog_wait "$opened" || fail "no tutorial dialog ($(cat run.err))"
    closed=$(road_count run.err '^dialog closed$')
    road_click $TUTORIAL_QUIT
    quit() { [ "$(road_count run.err '^dialog closed$')" -gt "$closed" ] && road_screen_on; }
    wait_until -p "$CLIENT" quit || fail "the tutorial dialog stays ($(cat run.err))"
    selecting() {
        [ "$(road_count server.out '^in 2066 ')" -ge 2 ] &&
            [ "$(road_count server.out '^in 1007 ')" -ge 1 ]
    }
    wait_until -p "$CLIENT" selecting || fail "no selection ($(cat server.out))"
    road_click $ROAD_SERVER0
    road_click $ROAD_CHANNEL0
    road_click $ROAD_ENTER
    wait_line run.err '^state 2 -> 3$' "$CLIENT" || fail "no lobby ($(cat run.err))"
    wait_line server.out '^out 7001 ' "$CLIENT" || fail "no 7001 ($(cat server.out))"
    asked() {
        sed -n '/^state 2 -> 3$/,$p' run.err | sed -n '/^screen on$/,$p' | grep -q '^dialog open$'
    }
    wait_until -p "$CLIENT" asked || fail "no question about the new mail ($(cat run.err))"
    road_click $ROAD_MAIL_NO
    wait_until -p "$CLIENT" road_screen_on || fail "the lobby stays behind a box ($(cat run.err))"

    opened=$(road_count run.err '^dialog open$')
    road_click $SETTING
    road_dialog_wait "$opened" || fail "no options dialog ($(cat run.err))"
    road_click $SAVE
    wait_line server.out '^in 2039 ' "$CLIENT" || fail "no 2039 ($(cat server.out))"
else
    road_lobby
    opened=$(road_count run.err '^dialog open$')
    road_click $PETSHOW
    road_dialog_wait "$opened" || fail "no pet dialog ($(cat run.err))"
    for line in '^in 11010 ' '^in 11014 ' '^out 11011 ' '^out 11015 '; do
        wait_line server.out "$line" "$CLIENT" || fail "no ${line#^} ($(cat server.out))"
    done
    # Its close button: Esc held in the lobby did not close it here (see the closing note).
    closed=$(road_count run.err '^dialog closed$')
    road_click $PET_CLOSE
    pet_gone() { [ "$(road_count run.err '^dialog closed$')" -gt "$closed" ] && road_screen_on; }
    wait_until -p "$CLIENT" pet_gone || fail "the pet dialog stays ($(cat run.err))"

    opened=$(road_count run.err '^dialog open$')
    road_click $QUICK
    road_dialog_wait "$opened" || fail "no quick join ($(cat run.err))"
    # A double click whose gap spans a frame on a loaded machine: it grows from try to try.
    GAP=250
    join() {
        "$BIN/xwin" dblclick "$WINDOW" $CHECK1 $GAP || return 1
        GAP=$((GAP >= 450 ? 150 : GAP + 100))
        wait_until -s 3 -p "$CLIENT" has_line server.out '^in 3002 '
    }
    wait_until -p "$CLIENT" join || fail "no 3002 ($(cat server.out))"
    wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"
fi

road_end
echo "ok"
