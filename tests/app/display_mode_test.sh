#!/bin/sh
# Full screen and Print Screen on a display of the test's own, in two runs (BIN RUN).
# desktop: without an 800x600 mode, and with Print Screen held by another program, the
# window covers the desktop's mode, one Error line for each, Alt+Print Screen is the
# client's, and Print Screen still saves the client's screenshot. mode: with the mode
# offered, the display runs 800x600 while the client runs, both keys are the client's, a
# real Print Screen press still reaches the client's window, no Error line, and the log
# header names OpenGL. SIGTERM (what Ctrl-C becomes) gives the display its mode and the
# keys back.
set -eu
. "$(dirname "$0")/lib.sh"
RUN=${2:-}
app_start "$1" 420

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_MESSAGEBOX=stderr \
    ZOR_TRACE=1
own_display

mkdir game
cp -R "$BIN/../sample/." game || fail "no sample folder"
"$BIN/zorcfg" configdat game/config.dat 1 0 1 || fail "zorcfg"
cd game

# errors TEXT: the Error events of the running log with this message (GBK in the file).
errors() {
    message=$(printf '%s' "$1" | iconv -f UTF-8 -t GBK)
    LC_ALL=C grep -c "^<Message>$message</Message>" DefaultLog.xml || true
}
screen_is() { [ "$("$BIN/xwin" screen)" = "$1" ]; }
placed_at() { [ "$("$BIN/xwin" geometry "$1")" = "$2" ]; }

# Without the mode, Print Screen held by another program.
desktop_run() {
    start "$BIN/xwin" hold Print >hold.out
    HOLDER=$!
    wait_line hold.out '^held$' "$HOLDER" || fail "the test could not hold Print Screen"
    start "$BIN/ZorOnline" 127.0.0.1 1 0 2>desktop.err
    CLIENT=$!
    WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "no window titled Korvalin ($(cat desktop.err))"
    screen_is 1024x768 || fail "the display changed its mode without an 800x600 one"
    placed_at "$WINDOW" "0 0 1024 768" ||
        fail "the window does not cover the desktop: $("$BIN/xwin" geometry "$WINDOW")"
    [ "$(errors 切换分辨率失败)" -eq 1 ] || fail "no single Error line for the display mode"
    [ "$(errors 不能注册PrintScreen热键)" -eq 1 ] || fail "no single Error line for Print Screen"
    [ "$(errors 不能注册Alt-PrintScreen热键)" -eq 0 ] || fail "an Error line for Alt+Print Screen"
    ! "$BIN/xwin" grab Alt+Print || fail "Alt+Print Screen is not the client's"
    press_until "$WINDOW" Print has_shot || fail "Print Screen saved no screenshot"
    kill -TERM "$CLIENT"
    wait_exit "$CLIENT" || fail "still running after SIGTERM"
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
    "$BIN/xwin" grab Alt+Print || fail "Alt+Print Screen kept after the client ended"
    kill -TERM "$HOLDER"
    wait_exit "$HOLDER" || fail "the holder of Print Screen did not end"
}

# With the mode offered, both keys free.
mode_run() {
    "$BIN/xwin" addmode 800 600 || fail "the display took no 800x600 mode"
    start "$BIN/ZorOnline" 127.0.0.1 1 0 2>mode.err
    CLIENT=$!
    WINDOW=$(wait_window "$CLIENT" Korvalin) || fail "mode: no window titled Korvalin ($(cat mode.err))"
    wait_until -p "$CLIENT" screen_is 800x600 || fail "the display did not switch to 800x600"
    wait_until -p "$CLIENT" placed_at "$WINDOW" "0 0 800 600" ||
        fail "the window does not cover the display: $("$BIN/xwin" geometry "$WINDOW")"
    ! "$BIN/xwin" grab Print || fail "Print Screen is not the client's"
    ! "$BIN/xwin" grab Alt+Print || fail "Alt+Print Screen is not the client's"
    # A real press (XTest) of the key the client holds still reaches its focused window.
    focus_window "$WINDOW" "$CLIENT" mode.err || fail "mode: the window took no focus"
    held_print() {
        xdotool keydown Print || return 1
        found=1
        if wait_until -s 3 has_shot; then found=0; fi
        xdotool keyup Print || true
        return $found
    }
    wait_until -p "$CLIENT" held_print || fail "a real Print Screen saved no screenshot"
    grep -q '^<DX>OpenGL [0-9]*\.[0-9].* \[.*\]</DX>' DefaultLog.xml ||
        fail "the log header names no OpenGL: $(grep '<DX>' DefaultLog.xml)"
    if [ "${LIBGL_ALWAYS_SOFTWARE:-}" = 1 ]; then
        grep -q '^<DX>.*\[llvmpipe' DefaultLog.xml || fail "the log header names another renderer"
    fi
    ! grep -q "<Type>Error</Type>" DefaultLog.xml || fail "Error event while running: $(cat DefaultLog.xml)"
    kill -TERM "$CLIENT"
    wait_exit "$CLIENT" || fail "mode: still running after SIGTERM"
    [ "$STATUS" -eq 0 ] || fail "mode: exit status $STATUS after SIGTERM"
    screen_is 1024x768 || fail "the display kept $("$BIN/xwin" screen) after the client ended"
    "$BIN/xwin" grab Print || fail "Print Screen kept after the client ended"
    "$BIN/xwin" grab Alt+Print || fail "Alt+Print Screen kept after the client ended"
}

case "$RUN" in
desktop) desktop_run ;;
mode) mode_run ;;
*) fail "unknown run '$RUN'" ;;
esac
echo "ok"
