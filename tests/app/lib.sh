# Shared steps of the app tests (sourced). Every wait polls for an event (a line in a
# file, a window, a process ending) until the test's one deadline: no fixed sleeps, no
# waits without a bound. A failed wait ends the test with the reason.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# app_start BIN SECONDS: a fresh work folder as the current one, the deadline of every
# wait, and clean-up of the processes handed to track.
app_start() {
    BIN=$1
    DEADLINE=$(($(date +%s) + $2))
    WORK=$(mktemp -d)
    TRACKED=""
    trap app_cleanup EXIT
    cd "$WORK"
}

app_cleanup() {
    for pid in $TRACKED; do
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}

track() { TRACKED="$TRACKED $1"; }

# A reaped id may be reused by another program: never kill it later.
untrack() { TRACKED=$(echo "$TRACKED" | tr ' ' '\n' | grep -vx "$1" | tr '\n' ' '); }

seconds_left() { echo $((DEADLINE - $(date +%s))); }

# ended PID: true once the process is gone or a zombie (kill -0 still reaches zombies).
# Builtins only: the waits call it ten times a second.
ended() {
    stat=""
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || true
    stat=${stat##*) }
    [ -z "$stat" ] || [ "${stat%% *}" = Z ]
}

# wait_until [-p PID] [-s SECONDS] COMMAND...: polls COMMAND until it succeeds. False at
# the deadline (or SECONDS from now, if sooner), or once PID has ended without it.
wait_until() {
    # Local: a command polled may wait in turn.
    local watched now until_time polls
    watched=""
    now=$(date +%s)
    until_time=$DEADLINE
    while :; do
        case "$1" in
        -p) watched=$2; shift 2 ;;
        -s) [ $((now + $2)) -lt "$until_time" ] && until_time=$((now + $2))
            shift 2 ;;
        *) break ;;
        esac
    done
    polls=0
    while :; do
        "$@" && return 0
        if [ -n "$watched" ] && ended "$watched"; then
            "$@"
            return
        fi
        # The clock is read once a second: each command started costs a loaded machine.
        # Whole seconds: a wait gives up no earlier than its time.
        polls=$((polls + 1))
        if [ $((polls % 10)) -eq 0 ]; then
            [ "$(date +%s)" -le "$until_time" ] || return 1
        fi
        sleep 0.1
    done
}

has_line() { grep -q -- "$2" "$1" 2>/dev/null; }

# wait_line FILE PATTERN [PID]: a line matching PATTERN in FILE, while PID runs.
wait_line() {
    if [ $# -ge 3 ]; then
        wait_until -p "$3" has_line "$1" "$2"
    else
        wait_until has_line "$1" "$2"
    fi
}

# own_display: a display of the test's own as DISPLAY, with the font path of the one the
# test was given (if any). Other tests' windows cannot take its input focus or be taken
# for its windows. Its server's id is in XVFB. own_display_start and own_display_wait are
# its two halves, for work that needs no display in between.
own_display() {
    own_display_start
    own_display_wait
}

own_display_start() {
    fonts=$("$BIN/xwin" fonts 2>/dev/null || true)
    # -noreset: the server would otherwise reset whenever its last client (xwin) leaves.
    start Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        ${fonts:+-fp "$fonts"} 3>display 2>xvfb.log
    XVFB=$!
}

own_display_wait() {
    wait_until -p "$XVFB" test -s display || fail "Xvfb did not start ($(cat xvfb.log))"
    DISPLAY=":$(cat display)"
    export DISPLAY
}

# wait_window PID TITLE: prints the id of PID's viewable window whose title starts so.
wait_window() { "$BIN/xwin" find -t "$(seconds_left)" -p "$1" -prefix "$2"; }

# wait_exit PID: waits for PID to end and reaps it into STATUS. No bound of its own: a
# sanitized program's exit takes seconds of a loaded machine.
wait_exit() {
    wait_until ended "$1" || return 1
    STATUS=0
    wait "$1" || STATUS=$?
    untrack "$1"
}

# press_until WINDOW KEY COMMAND...: holds KEY on WINDOW until COMMAND succeeds. The
# client samples keys once a frame: a press released within one frame goes unseen.
# Pressed again after a while in case the client was not taking input yet.
press_until() {
    window=$1
    key=$2
    shift 2
    while :; do
        "$BIN/xwin" press "$window" "$key" || return 1
        found=1
        if wait_until -s 3 "$@"; then found=0; fi
        "$BIN/xwin" release "$window" "$key" || true
        [ "$found" -eq 0 ] && return 0
        [ "$(date +%s)" -lt "$DEADLINE" ] || return 1
    done
}

# focus_window WINDOW PID LOG: gives WINDOW the keyboard and waits, while PID runs, for
# the client's "focus in" in LOG (ZOR_TRACE=1): keys sent before it are lost, as are
# clicks before its devices are taken again.
focus_window() {
    "$BIN/xwin" focus "$1" || return 1
    focused() { [ "$(grep -e '^focus in$' -e '^focus out$' "$1" | tail -n 1)" = "focus in" ]; }
    wait_until -p "$2" focused "$3"
}

# click_at WINDOW PID X Y LOG: clicks at X Y and waits, while PID runs, for the client's
# "click X Y" in LOG (ZOR_TRACE=1): the click handled. The client takes clicks once a
# frame and typed keys as they come: a key sent sooner could overtake the click.
click_at() {
    clicks=$(grep -c "^click $3 $4\$" "$5" || true)
    "$BIN/xwin" click "$1" "$3" "$4" || return 1
    clicked() { [ "$(grep -c "^click $2 $3\$" "$4" || true)" -gt "$1" ]; }
    wait_until -p "$2" clicked "$clicks" "$3" "$4" "$5"
}

# start COMMAND...: runs COMMAND in the background, killed at the end if still there; $!
# is its id.
start() {
    "$@" &
    track $!
}

# click_ok WINDOW PID: clicks OK of the quit box, at a fixed place of its layout ((316,
# 340) to (388, 364)), until PID ends; its status is then in STATUS.
click_ok() {
    while ! ended "$2"; do
        [ "$(date +%s)" -lt "$DEADLINE" ] || fail "the quit box's OK did not end the client"
        "$BIN/xwin" click "$1" 352 352 2>/dev/null || true
        wait_until -s 1 ended "$2" || true
    done
    wait_exit "$2"
}

# shot: the first screenshot saved in the current folder, once it is more than its header.
shot() { find screensave -name '*.bmp' -size +1k 2>/dev/null | head -n 1; }
has_shot() { [ -n "$(shot)" ]; }

# web_pages OUT: the sample's web pages from the loopback server whose stdout is OUT
# (started with --pages web), once it names its port: the settings.ini of the sample copy
# in the current folder points both web sites there.
web_pages() {
    wait_line "$1" '^web ' || fail "loopback server printed no web port"
    web=$(sed -n 's/^web \([0-9]*\)$/\1/p' "$1" | head -n 1)
    sed -i "s#^\(web_site\|home_site\) = .*#\1 = http://127.0.0.1:$web#" settings.ini
    WEB_SITE=http://127.0.0.1:$web
}
