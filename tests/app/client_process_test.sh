#!/bin/sh
# The real client against the loopback server: two tokens end at once without a log;
# a start-up error reaches stderr, keeps the log and ends with status 1, also while a
# real box waits on the screen; with three tokens it opens its window, runs on the login
# background without a box or an Error event, and ends cleanly on SIGTERM.
set -eu
BIN="$1"
WORK=$(mktemp -d)
SERVER=""
CLIENT=""
cleanup() {
    [ -n "$CLIENT" ] && kill -9 "$CLIENT" 2>/dev/null || true
    [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr
cd "$WORK"

"$BIN/ZorOnline" 127.0.0.1 9000 || fail "two tokens: non-zero exit"
[ ! -e DefaultLog.xml ] || fail "two tokens left a log"

# Without its archive the client ends with the error in a box and keeps its log.
STATUS=0
"$BIN/ZorOnline" 127.0.0.1 1 0 2>"$WORK/box.txt" || STATUS=$?
[ "$STATUS" -eq 1 ] || fail "missing archive: exit status $STATUS, not 1"
grep -q "^Exception: Can't open arc index file \[Datas.sai\]" "$WORK/box.txt" ||
    fail "missing archive: no box ($(cat "$WORK/box.txt"))"
grep -q "<Function>CArcFile::StartArc</Function>" DefaultLog.xml ||
    fail "missing archive: no Error event in the log"
rm -f DefaultLog.xml

# The same with a real box on the screen: its text is on stderr while it waits for a
# press, and the status after the press is 1.
env -u ZOR_MESSAGEBOX "$BIN/ZorOnline" 127.0.0.1 1 0 2>"$WORK/realbox.txt" &
CLIENT=$!
for _ in $(seq 100); do
    grep -q "Datas.sai" "$WORK/realbox.txt" 2>/dev/null && break
    kill -0 "$CLIENT" 2>/dev/null || break
    sleep 0.1
done
grep -q "^Exception: Can't open arc index file \[Datas.sai\]" "$WORK/realbox.txt" ||
    fail "real box: no text on stderr ($(cat "$WORK/realbox.txt"))"
for _ in $(seq 100); do
    kill -0 "$CLIENT" 2>/dev/null || break
    BOX=$(xdotool search --name '^Exception$' 2>/dev/null | head -n 1 || true)
    if [ -n "$BOX" ]; then
        xdotool windowfocus --sync "$BOX" 2>/dev/null || true
        xdotool key Return 2>/dev/null || true
    fi
    sleep 0.2
done
kill -0 "$CLIENT" 2>/dev/null && fail "real box: not dismissed"
STATUS=0
wait "$CLIENT" || STATUS=$?
CLIENT=""
[ "$STATUS" -eq 1 ] || fail "real box: exit status $STATUS, not 1"
[ -e DefaultLog.xml ] || fail "real box: the log was not kept"
rm -f DefaultLog.xml

# A copy of the build's sample folder: the archive with the UI folders start-up loads.
cp -R "$BIN/../sample/." . || fail "no sample folder"
"$BIN/zorcfg" configdat config.dat 0 0 1 || fail "zorcfg"

"$BIN/loopback-server" --port 0 >"$WORK/server.out" &
SERVER=$!
for _ in $(seq 100); do
    grep -q '^port ' "$WORK/server.out" 2>/dev/null && break
    sleep 0.1
done
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$WORK/server.out" | head -n 1)
[ -n "$PORT" ] || fail "loopback server printed no port"

"$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>"$WORK/run.err" &
CLIENT=$!
FOUND=""
for _ in $(seq 100); do
    if xdotool search --all --pid "$CLIENT" --name '^Korvalin' >/dev/null 2>&1; then
        FOUND=1
        break
    fi
    kill -0 "$CLIENT" 2>/dev/null || fail "client ended early: $(cat "$WORK/run.err")"
    sleep 0.1
done
[ -n "$FOUND" ] || fail "no window titled Korvalin"
[ -e DefaultLog.xml ] || fail "no log while running"
# Five seconds on the login background and its effects: no box, no Error event.
sleep 5
kill -0 "$CLIENT" 2>/dev/null || fail "client did not keep running"
! grep -q "^Exception: \|^error: " "$WORK/run.err" || fail "a box on the login background: $(cat "$WORK/run.err")"
! grep -q "<Type>Error</Type>" DefaultLog.xml || fail "Error event while running: $(cat DefaultLog.xml)"

# Print Screen saves the frame as screensave/YYYYMMDD_HHMMSS.bmp, 800 by 600.
# Other tests' windows on the same display may take the focus: take it back each time.
WINDOW=$(xdotool search --all --pid "$CLIENT" --name '^Korvalin' | head -n 1)
SHOT=""
for _ in $(seq 50); do
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool key Print
    sleep 0.2
    SHOT=$(ls screensave/*.bmp 2>/dev/null | head -n 1 || true)
    [ -n "$SHOT" ] && break
done
[ -n "$SHOT" ] || fail "Print Screen saved no screenshot"
basename "$SHOT" | grep -Eq '^[0-9]{8}_[0-9]{6}\.bmp$' || fail "screenshot name $SHOT"
SIZE=$(od -An -t d4 -j 18 -N 8 "$SHOT" | tr -s ' ')
[ "$SIZE" = " 800 600" ] || [ "$SIZE" = " 800 -600" ] || fail "screenshot size$SIZE"

kill -TERM "$CLIENT"
STATUS=0
wait "$CLIENT" || STATUS=$?
CLIENT=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
! grep -q "^Exception:" "$WORK/run.err" || fail "a box while running: $(cat "$WORK/run.err")"
[ ! -e DefaultLog.xml ] || fail "log left after a clean end"

# A plain file named "screensave" suppresses screenshots.
mkdir "$WORK/plain" && cd "$WORK/plain"
cp ../Datas.sai ../Datas.sac ../config.dat .
: > screensave
"$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 &
CLIENT=$!
for _ in $(seq 100); do
    xdotool search --all --pid "$CLIENT" --name '^Korvalin' >/dev/null 2>&1 && break
    sleep 0.1
done
WINDOW=$(xdotool search --all --pid "$CLIENT" --name '^Korvalin' | head -n 1)
for _ in $(seq 5); do
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool key Print
    sleep 0.2
done
kill -TERM "$CLIENT"
wait "$CLIENT" || true
CLIENT=""
[ -f screensave ] && [ ! -s screensave ] || fail "the plain file screensave was touched"
echo "ok"
