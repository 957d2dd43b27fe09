#!/bin/sh
# Builds the client and starts it against the loopback server with the sample data
# (--companion: the desktop companion, Zazevav, in its place).
# Both end when the client ends; Ctrl-C or SIGTERM ends the client, the server and the
# virtual display within a second. The exit status is the client's.
set -eu
cd "$(dirname "$0")/.."
PROGRAM=ZorOnline
if [ "${1:-}" = "--companion" ]; then
    PROGRAM=Zazevav
fi
./scripts/install-deps.sh

./scripts/build.sh build "$PROGRAM" loopback-server sample

ROOT=$(pwd)
WORK=$(mktemp -d)
SERVER=""
CLIENT=""
XVFB=""

# Asks pid to end, and forces it after about 0.8 s.
stop() {
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in 1 2 3 4 5 6 7 8; do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
}

cleanup() {
    # A second Ctrl-C must not cut the clean-up short.
    trap '' INT TERM
    trap - EXIT
    set +e # a process that has already gone is no reason to stop here
    [ -n "$SERVER" ] && kill -TERM "$SERVER" 2>/dev/null
    [ -n "$CLIENT" ] && stop "$CLIENT"
    [ -n "$SERVER" ] && stop "$SERVER"
    [ -n "$XVFB" ] && stop "$XVFB"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to 10 s for a file to hold a line.
wait_line() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The sample's settings.ini pins the client to this key pair (made by the sample build), and
# names the port of the sample's web pages.
"$ROOT/build/bin/loopback-server" --port 0 --world "$ROOT/sample/world.txt" \
    --headers "$ROOT/build/sample/headers" --key-file "$ROOT/build/loopback.key" \
    --pages "$ROOT/build/sample/web" --web-port 15080 >"$WORK/server.out" &
SERVER=$!
wait_line "$WORK/server.out" || { echo "loopback server did not start" >&2; exit 1; }
read -r WORD PORT <"$WORK/server.out"
[ "$WORD" = "port" ] || { echo "loopback server did not start" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: running on a virtual display" >&2
    # Its own session: Ctrl-C reaches the client through the trap, before the display goes.
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" \
        2>"$WORK/xvfb.log" &
    XVFB=$!
    wait_line "$WORK/display" || { echo "the virtual display did not start" >&2; exit 1; }
    DISPLAY=":$(cat "$WORK/display")"
    export DISPLAY
    # Nobody sees the virtual display: a message box there would wait for ever.
    ZOR_MESSAGEBOX=stderr
    export ZOR_MESSAGEBOX
fi

cd "$ROOT/build/sample"
if [ "$PROGRAM" = Zazevav ]; then
    "$ROOT/build/bin/Zazevav" 127.0.0.1 "$PORT" &
else
    "$ROOT/build/bin/ZorOnline" 127.0.0.1 "$PORT" 0 &
fi
CLIENT=$!
STATUS=0
wait "$CLIENT" || STATUS=$?
CLIENT=""
exit "$STATUS"
