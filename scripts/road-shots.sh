#!/bin/sh
# road-shots.sh [OUT]: walks the headline road on a virtual display against the loopback
# world and saves the client window (800x600) as a PNG at each screen, into OUT
# (road-shots/ by default): log in as dancer1, the server and channel selection, the
# lobby, the sample room with its five scripted players, the song dialog, the song at three
# moments, the results and the room after the song. Each picture waits for the event that
# shows its screen (the client's ZOR_TRACE lines, the world's --trace), as the app tests
# do. It clicks the controls where the layouts put them (makeui --rect: the client's own
# layout reader) and fails naming the step whose screen did not come. BUILD names the build
# folder (build/ by default; built here as the run command does). Look at every picture
# before landing a change to a screen.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mkdir -p "${1:-road-shots}" && cd "${1:-road-shots}" && pwd)
BUILD=${BUILD:-$ROOT/build}
if [ -z "${ZOR_NO_BUILD:-}" ]; then
    "$ROOT/scripts/install-deps.sh"
    "$ROOT/scripts/build.sh" "$BUILD" ZorOnline loopback-server xwin sample
fi
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LIBGL_ALWAYS_SOFTWARE=1
# A sanitized build (BUILD=build-test) reports no leaks of the libraries at its end.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

ROAD_SAMPLE=$ROOT/sample
. "$ROOT/tests/app/lib.sh"
. "$ROOT/tests/app/road.sh"
app_start "$BUILD/bin" 300
# The client's and the world's traces stay beside the pictures, named after the visit under
# way (LOGS: none for the headline road, "KIND-" for a room kind's).
LOGS=
trap 'cp run.err "$OUT/${LOGS}client.log" 2>/dev/null; cp server.out "$OUT/${LOGS}world.log" 2>/dev/null; app_cleanup' EXIT

# Each picture is a step of the road: a failure names the step under way.
STEP=start
step() { STEP=$1; }
fail() {
    echo "FAIL: step $STEP: $*" >&2
    exit 1
}

# shoot NAME: the client window as OUT/NAME.png.
shoot() {
    "$BIN/xwin" shot "$WINDOW" "$OUT/$1.png" || fail "no picture of $1"
    echo "$OUT/$1.png"
}

# shoot_page NAME PATH X Y COLOUR: once the screen's web page (PATH on the loopback world's
# site) has loaded and shows its background COLOUR (rrggbb) at X Y, the client window with
# the page over it as OUT/NAME.png (the login screen and the server list). The page draws
# in a process of its own, shortly after it has loaded.
shoot_page() {
    wait_line run.err "^page loaded $WEB_SITE$2\$" "$CLIENT" || fail "no page $2 ($(cat run.err))"
    drawn() { [ "$("$BIN/xwin" pixel "$WINDOW" "$1" "$2")" = "$3" ]; }
    wait_until -p "$CLIENT" drawn "$3" "$4" "$5" || fail "the page $2 is not drawn"
    shoot "$1"
}

# The count of lines matching PATTERN in FILE is above N.
more_than() { [ "$(road_count "$1" "$2")" -gt "$3" ]; }

# at LAYOUT CONTROL: the middle of the control as the layout (under sample/UI/layouts) puts
# it on the screen, "X Y".
at() {
    rect=$(cd "$BIN/../sample" && "$BIN/makeui" --rect "$ROOT/sample/UI/layouts" "$1" "$2" Datas) ||
        fail "no $2 in $1"
    set -- $rect
    echo "$((($1 + $3) / 2)) $((($2 + $4) / 2))"
}
ROW2=$(at Lobby/ZorLobby.xml roomchk2)
ROW3=$(at Lobby/ZorLobby.xml roomchk3)
SONGSELECT=$(at Room/ZorRoom.xml songselect)
START=$(at Room/ZorRoom.xml start)
SONG_ROW0=$(at RoomDlg/MusicSelDlg.xml musicSel_0)
SONG_OK=$(at RoomDlg/MusicSelDlg.xml ok)
RESULTS_OK=$(at Statis/ZorStatistic.xml ok)

# The sample world as it is, the song starting as soon as the world answers 4027.
cp "$ROAD_WORLD" "$WORK/shots-world.txt"
echo "playtimes lead=0" >>"$WORK/shots-world.txt"
ROAD_WORLD="$WORK/shots-world.txt"

step login
road_start
wait_until -p "$CLIENT" road_screen_on || fail "the login screen takes no input ($(cat run.err))"
shoot_page login /gameweb/login_ad.html 24 254 1f6f8b

step servers
road_lobby shoot_page servers /gameweb/gundong_v22.html 24 434 6b3fa0
step lobby
shoot lobby

# The sample room: a double click on its row, then its five players in, their chat line
# said and every one of them ready.
GAP=250
join() {
    clicks=$(road_count run.err "^click $ROW2\$")
    "$BIN/xwin" dblclick "$WINDOW" $ROW2 $GAP || return 1
    GAP=$((GAP >= 450 ? 150 : GAP + 100))
    twice() { more_than run.err "^click $ROW2\$" $((clicks + 1)); }
    wait_until -s 5 -p "$CLIENT" twice || true
    wait_until -s 3 -p "$CLIENT" has_line server.out '^in 3002 '
}
step room
wait_until -p "$CLIENT" join || fail "no 3002 ($(cat server.out))"
wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room ($(cat run.err))"
wait_line server.out '^out 3012 ' "$CLIENT" || fail "no chat in the room ($(cat server.out))"
wait_until -p "$CLIENT" more_than server.out '^out 4009 ' 4 || fail "not five ready"
shoot room

step song-dialog
opened=$(road_count run.err '^dialog open$')
road_click_until $SONGSELECT 2 more_than run.err '^dialog open$' "$opened" ||
    fail "no song dialog ($(cat run.err))"
road_click $SONG_ROW0
shoot song-dialog
closed=$(road_count run.err '^dialog closed$')
road_click $SONG_OK
closing() { more_than run.err '^dialog closed$' "$closed" && road_screen_on; }
wait_until -p "$CLIENT" closing || fail "the song dialog stays ($(cat run.err))"
wait_line server.out '^in 4000 ' "$CLIENT" || fail "no song settings ($(cat server.out))"

# A start the room drops (it may come while the song's settings still come back) is made
# again.
step play-start
road_click_until $START 3 has_line server.out '^in 4010 ' || fail "no 4010 ($(cat server.out))"
wait_line run.err '^state 6 -> 10$' "$CLIENT" || fail "no playing state ($(cat run.err))"
# The song (the sample chart's seven judged measures report their scores): the first
# report, the fourth, the last.
wait_line server.out '^in 4014 ' "$CLIENT" || fail "no 4014 ($(cat server.out))"
shoot play-start
step play-middle
wait_until -p "$CLIENT" more_than server.out '^in 4014 ' 3 || fail "no fourth 4014"
shoot play-middle
step play-end
wait_until -p "$CLIENT" more_than server.out '^in 4014 ' 6 || fail "no seventh 4014"
shoot play-end

# The results once every row, the experience and the banner are shown; then OK.
step results
wait_line run.err '^results shown$' "$CLIENT" || fail "no results ($(cat run.err))"
shoot results
step room-after
road_click_until $RESULTS_OK 3 has_line run.err '^state 10 -> 6$' ||
    fail "OK did not lead back to the room ($(cat run.err))"
back_in() { sed -n '/^state 10 -> 6$/,$p' run.err | grep -q '^fade in done$'; }
wait_until -p "$CLIENT" back_in || fail "the room did not fade in ($(cat run.err))"
shoot room-after

road_end

# ---- The sample's other room kinds ----------------------------------------------------
# A picture mid-song and one at the results of each kind: the item battle, team, couple,
# pet and MoveUp rooms of the world's mode rooms (sample/world-modes.txt), each a client of
# its own with its room on the lobby's fourth row (where the team road finds its own), then
# a match and a stage from their servers, watched from the seat the world gives. One
# deadline for the whole walk.
KINDS_MODES=$ROAD_MODES_WORLD
KINDS_WORLD=$ROAD_WORLD

# kind_logs: the visit's traces beside its pictures; its world and display end.
kind_logs() {
    cp run.err "$OUT/${LOGS}client.log" 2>/dev/null || true
    cp server.out "$OUT/${LOGS}world.log" 2>/dev/null || true
    for pid in $SERVER $XVFB; do
        kill "$pid" 2>/dev/null || true
        wait_exit "$pid" 10 || true
    done
}

# reports_over FILE WAY ID N: more than N lines of the message ID going WAY (in, out) in
# the trace FILE.
reports_over() { more_than "$1" "^$2 $3 " "$4"; }

# More than N scores (4015) since the team's round switch (4022): its second round under way.
second_round_over() { [ "$(sed -n '/^out 4022 /,$p' server.out | grep -c '^out 4015 ')" -gt "$1" ]; }

# The results dialog has shown every row; a stage's results dialog has opened on its 4016.
results_shown() { has_line run.err '^results shown$'; }
stage_results() {
    has_line server.out '^in 4016 ' &&
        sed -n '/^state 8 -> 12$/,$p' run.err | grep -q '^dialog open$'
}

# song_shots KIND RESULTS MIDDLE...: KIND-middle once the command MIDDLE holds,
# KIND-results once the command RESULTS does; then the visit ends.
song_shots() {
    kind=$1
    results=$2
    shift 2
    step "$kind-middle"
    wait_until -p "$CLIENT" "$@" || fail "no middle of the $kind song ($(tail -n 20 server.out))"
    shoot "$kind-middle"
    step "$kind-results"
    wait_until -p "$CLIENT" "$results" || fail "no $kind results ($(tail -n 20 run.err))"
    shoot "$kind-results"
    road_end
    kind_logs
    LOGS=
    cd "$WORK"
}

# visit_room KIND NUMBER MIDDLE...: the room NUMBER on the fourth row, entered and started;
# its song shot.
visit_room() {
    kind=$1
    LOGS=$kind-
    number=$2
    shift 2
    mkdir -p "$WORK/$kind" && cd "$WORK/$kind"
    sed -e 's/ badge=2 priority=4//' -e "/^room number=$number /s/\$/ badge=2 priority=4/" \
        "$KINDS_MODES" >modes.txt
    step "$kind-room"
    ROAD_MODES=1 ROAD_MODES_WORLD=$PWD/modes.txt ROAD_WORLD=$KINDS_WORLD road_start
    road_lobby
    road_join $ROW3 || fail "no room $number ($(cat server.out))"
    wait_line run.err '^state 3 -> 6$' "$CLIENT" || fail "no room $kind ($(cat run.err))"
    # A card the room opens over itself as it comes in (the MoveUp help) goes with Esc.
    room_in() { sed -n '/^state 3 -> 6$/,$p' run.err | grep -q '^fade in done$'; }
    wait_until -p "$CLIENT" room_in || fail "the $kind room did not fade in ($(cat run.err))"
    if sed -n '/^state 3 -> 6$/,$p' run.err | grep -q '^dialog open$'; then
        road_escape
    fi
    wait_until -p "$CLIENT" road_screen_on || fail "the $kind room takes no clicks"
    road_click_until $START 3 has_line run.err '^state 6 -> 10$' ||
        fail "the $kind room did not start ($(cat server.out))"
    song_shots "$kind" results_shown "$@"
}

# visit_server KIND X Y STATE RESULTS MIDDLE...: the match lobby of the server button at X
# Y, the world's match clock short as the match road has it, and the play (state STATE)
# its seat leads to; its songs shot.
visit_server() {
    kind=$1
    LOGS=$kind-
    x=$2
    y=$3
    state=$4
    results=$5
    shift 5
    mkdir -p "$WORK/$kind" && cd "$WORK/$kind"
    sed -e 's/^match .*/match end=200 bonus=5000 seat=1/' "$KINDS_WORLD" >kind-world.txt
    echo "playtimes lead=0 matchlead=0 step=500 stagestart=200" >>kind-world.txt
    step "$kind-lobby"
    ROAD_MODES=0 ROAD_WORLD=$PWD/kind-world.txt road_start
    road_match_lobby "$x" "$y"
    wait_line run.err "^state [78] -> $state\$" "$CLIENT" || fail "no $kind ($(cat run.err))"
    song_shots "$kind" "$results" "$@"
}

DEADLINE=$(($(date +%s) + 1500))
kind_logs
visit_room item 124 reports_over server.out in 4014 2
visit_room team 123 second_round_over 7
visit_room couple 122 reports_over server.out in 4014 2
visit_room pet 127 reports_over server.out in 4014 2
visit_room moveup 128 reports_over server.out in 4014 3
# The match's and the stage's worlds report every dancer's score each 500 ms from the
# song's start message on, countdown included: about 300 reports in the match's first song
# and 120 in the first stage, so 150 and 60 fall mid-song.
visit_server match 120 250 11 results_shown reports_over server.out out 4015 150
visit_server stage 120 286 12 stage_results reports_over server.out out 4015 60

echo "ok"
