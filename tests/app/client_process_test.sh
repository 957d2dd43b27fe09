#!/bin/sh
# The real client against the loopback server: two tokens end at once without a log;
# a start-up error reaches stderr, keeps the log and ends with status 1, also while a
# real box waits on the screen and when the login screen's pictures are missing; with three tokens it opens its window, runs on the login
# background without a box or an Error event, saves a screenshot on Print Screen unless
# "screensave" is a plain file, and ends cleanly on SIGTERM.
set -eu
. "$(dirname "$0")/lib.sh"
app_start "$1" 420

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr \
    ZOR_TRACE=1
own_display

# A copy of the build's sample folder: the archive with the UI folders start-up loads.
mkdir game bare
cp -R "$BIN/../sample/." game || fail "no sample folder"
"$BIN/zorcfg" configdat game/config.dat 0 0 1 || fail "zorcfg"
start "$BIN/loopback-server" --port 0 --key-file "$BIN/../loopback.key" >server.out
SERVER=$!
wait_line server.out '^port ' "$SERVER" || fail "loopback server printed no port"
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)

# The login run loads while the start-up errors are checked beside it.
cd "$WORK/game"
start "$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>run.err
CLIENT=$!

cd "$WORK/bare"
start "$BIN/ZorOnline" 127.0.0.1 9000
wait_exit $! || fail "two tokens: still running"
[ "$STATUS" -eq 0 ] || fail "two tokens: exit status $STATUS"
[ ! -e DefaultLog.xml ] || fail "two tokens left a log"

# Without its archive the client ends with the error in a box and keeps its log.
start "$BIN/ZorOnline" 127.0.0.1 1 0 2>box.txt
wait_exit $! || fail "missing archive: still running"
[ "$STATUS" -eq 1 ] || fail "missing archive: exit status $STATUS, not 1"
grep -q "^Exception: Can't open arc index file \[Datas.sai\]" box.txt ||
    fail "missing archive: no box ($(cat box.txt))"
grep -q "<Function>CArcFile::StartArc</Function>" DefaultLog.xml ||
    fail "missing archive: no Error event in the log"
rm -f DefaultLog.xml

# The same with a real box on the screen: its text is on stderr while it waits for a
# press, and the status after Return is 1. Without X core fonts on the display the box
# cannot open and the client ends at once.
start env -u ZOR_MESSAGEBOX "$BIN/ZorOnline" 127.0.0.1 1 0 2>realbox.txt
BOXED=$!
wait_line realbox.txt "^Exception: Can't open arc index file \[Datas.sai\]" "$BOXED" ||
    fail "real box: no text on stderr ($(cat realbox.txt))"
if BOX=$("$BIN/xwin" find -t "$(seconds_left)" -w "$BOXED" Exception); then
    "$BIN/xwin" key "$BOX" Return || fail "real box: Return not sent"
fi
wait_exit "$BOXED" || fail "real box: not dismissed"
[ "$STATUS" -eq 1 ] || fail "real box: exit status $STATUS, not 1"
[ -e DefaultLog.xml ] || fail "real box: the log was not kept"

# The login run holds Print Screen by then: the next client opens a window on the same
# display, and whichever registers the key first keeps it.
cd "$WORK/game"
wait_line run.err '^state [0-9]* -> 1$' "$CLIENT" || fail "no login screen ($(cat run.err))"

# An archive without the login screen's pictures: the login state's error is shown once,
# and leaving that state at the end, which unloads what it never loaded, ends nothing.
mkdir "$WORK/nologin"
cd "$WORK/nologin"
cp -Rs "$BIN/../sample-stage" stage || fail "no sample staging folder"
rm -r stage/UI/login
"$BIN/arcpack" stage Datas >/dev/null || fail "arcpack"
cp "$WORK/game/config.dat" .
start "$BIN/ZorOnline" 127.0.0.1 1 0 2>nologin.txt
wait_exit $! || fail "no login pictures: still running"
[ "$STATUS" -eq 1 ] || fail "no login pictures: exit status $STATUS, not 1 ($(cat nologin.txt))"
[ "$(grep -c '^Exception: ' nologin.txt)" -eq 1 ] &&
    grep -qx 'Exception: Fail to Load CUIPics login\\!' nologin.txt ||
    fail "no login pictures: not one box with the error ($(cat nologin.txt))"

cd "$WORK/game"
WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window titled Korvalin ($(cat run.err))"
[ -e DefaultLog.xml ] || fail "no log while running"

# Print Screen on the login background and its effects saves the frame as
# screensave/YYYYMMDD_HHMMSS.bmp, 800 by 600; by then no box and no Error event.
press_until "$WINDOW" Print has_shot || fail "Print Screen saved no screenshot"
! ended "$CLIENT" || fail "client did not keep running"
! grep -q "^Exception: \|^error: " run.err || fail "a box on the login background: $(cat run.err)"
! grep -q "<Type>Error</Type>" DefaultLog.xml || fail "Error event while running: $(cat DefaultLog.xml)"
SHOT=$(shot)
basename "$SHOT" | grep -Eq '^[0-9]{8}_[0-9]{6}\.bmp$' || fail "screenshot name $SHOT"
SIZE=$(od -An -t d4 -j 18 -N 8 "$SHOT" | tr -s ' ')
[ "$SIZE" = " 800 600" ] || [ "$SIZE" = " 800 -600" ] || fail "screenshot size$SIZE"

kill -TERM "$CLIENT"
wait_exit "$CLIENT" || fail "still running after SIGTERM"
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
! grep -q "^Exception:" run.err || fail "a box while running: $(cat run.err)"
[ ! -e DefaultLog.xml ] || fail "log left after a clean end"

# A plain file named "screensave" suppresses screenshots. Print stays held while the
# window is closed and the quit box's OK clicked: the client ends only after frames that
# saw the press.
mkdir plain
cp Datas.sai Datas.sac config.dat plain
cd plain
: >screensave
start "$BIN/ZorOnline" 127.0.0.1 "$PORT" 0 2>plain.err
PLAIN=$!
WINDOW=$(wait_window "$PLAIN" Korvalin) || fail "plain: no window titled Korvalin"
wait_line plain.err '^state [0-9]* -> 1$' "$PLAIN" || fail "plain: no login screen ($(cat plain.err))"
"$BIN/xwin" press "$WINDOW" Print || fail "plain: Print not sent"
"$BIN/xwin" close "$WINDOW" || fail "plain: close request not sent"
click_ok "$WINDOW" "$PLAIN"
[ "$STATUS" -eq 0 ] || fail "plain: exit status $STATUS after OK"
[ -f screensave ] && [ ! -s screensave ] || fail "the plain file screensave was touched"
echo "ok"
