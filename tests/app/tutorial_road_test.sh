#!/bin/sh
# The tutorial as a player reaches it from the server selection: NewerTeach asks the
# server for the progress (1011, 1012) and opens the lesson choice; lesson 0, then the key
# layout's start button, and the tutorial state runs. Its leave button brings the
# selection back (once the ten seconds of loading picture are over); a lesson left
# unfinished reports no pass (no 1013). SIGTERM ends the client with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

# Positions in the layouts (window coordinates): the selection's bottom panel, the
# lesson dialog (centred 600 x 400), the tutorial screen.
NEWER_TEACH="398 552"
LESSON0="180 390"
START="480 414"
LEAVE="752 572"

road_start
road_selection
opened=$(road_count run.err '^dialog open$')
road_click $NEWER_TEACH
wait_line server.out '^out 1012 ' "$CLIENT" || fail "no 1012 ($(cat server.out))"
road_dialog_wait "$opened" || fail "no lesson dialog ($(cat run.err))"
road_click $LESSON0

# The key layout replaces the lessons a frame after the choice: start until the dialog
# closes.
closed=$(road_count run.err '^dialog closed$')
started() { [ "$(road_count run.err '^dialog closed$')" -gt "$closed" ]; }
while ! started; do
    [ "$(date +%s)" -lt "$DEADLINE" ] || fail "the start button did not close the dialog"
    road_click $START
    wait_until -p "$CLIENT" -s 1 started || true
done
wait_line run.err '^state 2 -> 9$' "$CLIENT" || fail "no tutorial ($(cat run.err))"

# The leave button takes clicks once the state's screen is on.
left() { sed -n '/^state 2 -> 9$/,$p' run.err | grep -q '^screen off$'; }
while ! left; do
    [ "$(date +%s)" -lt "$DEADLINE" ] || fail "the leave button was never taken"
    road_click $LEAVE
    wait_until -p "$CLIENT" -s 1 left || true
done
wait_line run.err '^state 9 -> 2$' "$CLIENT" || fail "no way back ($(cat run.err))"
! grep -q '^in 1013 ' server.out || fail "a pass reported: $(grep '^in 1013 ' server.out)"
road_end
echo "ok"
