#!/bin/sh
# From the lobby road on: once the bag list (7001) is out, a room is created through its
# dialog; the list came as two 2003 after the 2002, the room's 2005 follows the 2004, and
# the client goes on into the room (state 6). SIGTERM ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

road_start
road_lobby

# Positions in the layouts: the lobby's "createroom", the dialog's name edit and OK.
CREATE="54 57"
NAME="440 233"
OK="352 342"

# The dialog opens with a default name: once it takes clicks, emptied and "roomone" typed.
opened=$(road_count run.err '^dialog open$')
road_click $CREATE
road_dialog_wait "$opened" || fail "no room dialog ($(cat run.err))"
road_click $NAME
"$BIN/xwin" key "$WINDOW" End || fail "End not sent"
n=0
while [ "$n" -lt 12 ]; do
    "$BIN/xwin" key "$WINDOW" BackSpace || fail "BackSpace not sent"
    n=$((n + 1))
done
"$BIN/xwin" type "$WINDOW" roomone || fail "keys not sent"
road_click $OK
# The server traces 2004 as it reads it and the 2005 it answers afterwards.
wait_line server.out '^out 2005 ' "$CLIENT" || fail "no 2005 ($(cat server.out))"

ids() { sed -n 's/^\(in\|out\) \(200[2-5]\) .*/\1 \2/p' server.out | tr '\n' ' '; }
case "$(ids)" in
"in 2002 out 2003 out 2003 in 2004 out 2005 "*) ;;
*) fail "room messages out of order: $(ids)" ;;
esac
wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"

road_end
echo "ok"
