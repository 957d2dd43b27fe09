#!/bin/sh
# From the lobby road on: "entermyhouse" leads to the house (state 14); its "computer" asks
# for the record and the history (2037 and 7006 in, 2038 and 7007 out), then for the song
# records (7004 in, 7005 out); its close button closes it (Esc does not reach a dialog of
# these app tests yet, as in app.community) and "exit" leads back to the lobby (state 3).
# No box is printed; SIGTERM ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

road_start
road_lobby

# Positions in the layouts: the lobby's "entermyhouse", the house's "computer" and "exit",
# the computer's "CloseButton1".
ENTER_HOUSE="378 18"
COMPUTER="150 205"
EXIT="710 535"
CLOSE_COMPUTER="718 92"

road_click $ENTER_HOUSE
wait_line run.err '^state 3 -> 14$' "$CLIENT" || fail "no house ($(cat run.err))"

opened=$(road_count run.err '^dialog open$')
road_click $COMPUTER
road_dialog_wait "$opened" || fail "no computer ($(cat run.err))"
for step in 'in 2037' 'in 7006' 'out 2038' 'out 7007' 'in 7004' 'out 7005'; do
    wait_line server.out "^$step " "$CLIENT" || fail "no $step ($(cat server.out))"
done

closed=$(road_count run.err '^dialog closed$')
road_click $CLOSE_COMPUTER
gone() { [ "$(road_count run.err '^dialog closed$')" -gt "$closed" ] && road_screen_on; }
wait_until -p "$CLIENT" gone || fail "the computer stays ($(cat run.err))"

road_click $EXIT
wait_line run.err '^state 14 -> 3$' "$CLIENT" || fail "no lobby ($(cat run.err))"
road_end
echo "ok"
