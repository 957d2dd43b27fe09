#!/bin/sh
# From the lobby road on: a double click on the sample room's row (the third of the first
# page) enters it; the five scripted players come in (3004) and get ready (4009); the song
# dialog picks the sample song and scene 0; "start" sends 4010, the world's 4011 answers,
# the client goes on to the playing state (state 10) and the song runs to its first score
# report (4014). SIGTERM ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

# The sample world with the sample room's script ten times as fast (the players in and
# ready within 300 ms of the entry) and the song starting at 4028's time.
awk '/^room /{sample = / number=100 /} sample && /^event / {
        for (i = 2; i <= NF; ++i) if ($i ~ /^after=/) $i = "after=" int(substr($i, 7) / 10)
    } 1' "$ROAD_WORLD" >room-world.txt
echo "playtimes lead=0" >>room-world.txt
ROAD_WORLD="$WORK/room-world.txt"

road_start
road_lobby

# Positions in the layouts: the third row of the lobby's list; the room's "songselect" and
# "start"; the song dialog's row 0, "scenenext" and "ok".
ROW2="234 188"
SONGSELECT="52 362"
START="700 540"
SONG_ROW0="220 112"
SCENE_NEXT="678 432"
SONG_OK="470 524"

# A double click: the client samples the mouse once a frame, so the two clicks' gap must
# span a frame and stay within its 500 ms on the frame clock. On a loaded machine neither
# is known beforehand: the gap grows from try to try, each try waiting for the join. A
# sanitized client on two cores draws a frame in up to 200 ms: the first try spans that.
GAP=250
join() {
    clicks=$(road_count run.err "^click $ROW2\$")
    "$BIN/xwin" dblclick "$WINDOW" $ROW2 $GAP || return 1
    GAP=$((GAP >= 450 ? 150 : GAP + 100))
    twice() { [ "$(road_count run.err "^click $ROW2\$")" -ge $((clicks + 2)) ]; }
    wait_until -s 5 -p "$CLIENT" twice || true
    wait_until -s 3 -p "$CLIENT" has_line server.out '^in 3002 '
}
wait_until -p "$CLIENT" join || fail "no 3002 ($(cat server.out))"
wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"

five() { [ "$(road_count server.out "^out $1 ")" -ge 5 ]; }
wait_until -p "$CLIENT" five 3004 || fail "not five 3004 ($(cat server.out))"
wait_until -p "$CLIENT" five 4009 || fail "not five 4009 ($(cat server.out))"

# The song dialog: the sample song (row 0), the scene after random (scene 0), OK. It
# sends the song, difficulty, mode, scene and settings in this order.
# A click the room drops (it may come while the players' entries still refresh the
# buttons) is made again; a try waits up to 2 s for the dialog's own opening.
opened=$(road_count run.err '^dialog open$')
song_opened() { [ "$(road_count run.err '^dialog open$')" -gt "$opened" ]; }
road_click_until $SONGSELECT 2 song_opened || fail "no song dialog ($(cat run.err))"
road_click $SONG_ROW0
road_click $SCENE_NEXT
closed=$(road_count run.err '^dialog closed$')
road_click $SONG_OK
closing() { [ "$(road_count run.err '^dialog closed$')" -gt "$closed" ] && road_screen_on; }
wait_until -p "$CLIENT" closing || fail "the song dialog stays ($(cat run.err))"
sent() {
    [ "$(sed -n 's/^in \(3025\|4002\|4006\|3027\|4000\) .*/\1/p' server.out | tr '\n' ' ')" = \
        "3025 4002 4006 3027 4000 " ]
}
wait_until -p "$CLIENT" sent || fail "the song dialog's messages ($(cat server.out))"
grep -q '^in 4000 10$' server.out || fail "4000 not of 10 bytes ($(grep '^in 4000' server.out))"

# The room takes "start" once the song dialog is gone and its answers are in: a click
# that comes sooner is made again.
road_click_until $START 2 has_line server.out '^in 4010 ' || fail "no 4010 ($(cat server.out))"
wait_line server.out '^out 4011 ' "$CLIENT" || fail "no 4011 ($(cat server.out))"
wait_line run.err '^state 6 -> 10$' "$CLIENT" || fail "no playing state ($(cat run.err))"

# The song: the countdown's time asked and given, then the first step's score report.
wait_line server.out '^in 4027 ' "$CLIENT" || fail "no 4027 ($(cat server.out))"
wait_line server.out '^out 4028 ' "$CLIENT" || fail "no 4028 ($(cat server.out))"
wait_line server.out '^in 4014 ' "$CLIENT" || fail "no 4014 ($(cat server.out))"

road_end
echo "ok"
