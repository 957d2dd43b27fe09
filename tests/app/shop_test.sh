#!/bin/sh
# From the lobby road on: "entershop" leads to the shop (state 13), which downloads the
# catalogue into a pack copy without a cache (5012, 5014 over its pages, 5010). On the
# property tab in G the first cell's "buy" opens the buy dialog; its "ok" buys (5002 in, 5003
# out), the result box's button closes it and the record is asked for (2000 in, 2001 out).
# Esc leaves for the lobby (7000 in, state 13 -> 3). No box is printed; SIGTERM ends it
# with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

road_start
rm -f iteminfo.dat setinfo.dat
road_lobby

# Positions in the layouts: the lobby's "entershop", the shop's "Shop_3" and
# "buynormal_1", its "G" (the sample's props are sold for G; the tab keeps the M filter),
# the buy dialog's "ok", the "Dialog-Close" of a one-button box.
ENTER_SHOP="250 18"
PROPERTY_TAB="240 18"
G_FILTER="638 387"
BUY_FIRST="46 237"
BUY_OK="426 452"
BOX_CLOSE="400 352"

road_click $ENTER_SHOP
wait_line run.err '^state 3 -> 13$' "$CLIENT" || fail "no shop ($(cat run.err))"
for step in 'in 5012' 'out 5013' 'in 5014' 'out 5015' 'in 5010' 'out 5011'; do
    wait_line server.out "^$step " "$CLIENT" || fail "no $step ($(cat server.out))"
done
# The catalogue's wait box goes once the last set page is in: the screen takes clicks.
loaded() { sed -n '/^state 3 -> 13$/,$p' run.err | grep -q '^screen on$'; }
wait_until -p "$CLIENT" loaded || fail "the catalogue's box stays ($(cat run.err))"

# The road asked for the record and the bag before: the counts must go up.
more() { [ "$(road_count server.out "$1")" -gt "$2" ]; }
asked=$(road_count server.out '^in 2000 ')
told=$(road_count server.out '^out 2001 ')
road_click $PROPERTY_TAB
road_click $G_FILTER
road_click $BUY_FIRST
# The buy dialog takes clicks once its opening effects have played: "ok" until it buys.
bought() {
    road_click $BUY_OK
    has_line server.out '^in 5002 '
}
wait_until -p "$CLIENT" bought || fail "no 5002 ($(cat server.out))"
wait_line server.out '^out 5003 ' "$CLIENT" || fail "no 5003 ($(cat server.out))"
# The result box's button until the shop's screen is on again.
box_closed() {
    road_click $BOX_CLOSE
    road_screen_on
}
wait_until -p "$CLIENT" box_closed || fail "the result box stays ($(cat run.err))"
wait_until -p "$CLIENT" more '^in 2000 ' "$asked" || fail "no 2000 ($(cat server.out))"
wait_until -p "$CLIENT" more '^out 2001 ' "$told" || fail "no 2001 ($(cat server.out))"

wait_until -p "$CLIENT" road_screen_on || fail "the shop's screen stays off ($(cat run.err))"
bags=$(road_count server.out '^in 7000 ')
"$BIN/xwin" key "$WINDOW" Escape || fail "Escape not sent"
wait_until -p "$CLIENT" more '^in 7000 ' "$bags" || fail "no 7000 ($(cat server.out))"
wait_line run.err '^state 13 -> 3$' "$CLIENT" || fail "no lobby ($(cat run.err))"
road_end
echo "ok"
