#!/bin/sh
# The desktop companion's road: with a tray host on the display, it logs in to the
# loopback world as dancer1, takes the channel, its items, its record and the server
# configuration, and shows the dancer. The jukebox plays its first row through the coupon
# box (3804 -> 3805), the wardrobe's double click on an owned cell wears or takes off the
# item (7002 -> 7003 -> 7000), and the options' save writes the chosen size. "退出" from
# the dancer's own menu sends the online report, and Return on the experience box ends it
# with 0. A second run ends on SIGTERM with 0.
set -eu
. "$(dirname "$0")/lib.sh"
WORLD=$(cd "$(dirname "$0")/../../sample" && pwd)/world.txt
app_start "$1" 420

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK" ZOR_TRACE=1
own_display
cp -R "$BIN/../sample/." . || fail "no sample folder"
# The sample's serverconfig.dat stays: the jukebox's library comes from it.
rm -f login.dat ZazevavConfig.dat
# The login notice switched off: ZazevavConfig.dat 00 01 02 1E 01 01.
printf '\000\001\002\036\001\001' >ZazevavConfig.dat

# A bad port: the usage and 2. No Datas archive (an empty folder): a reason and 1.
STATUS=0
"$BIN/Zazevav" 127.0.0.1 70000 2>usage.err || STATUS=$?
[ "$STATUS" -eq 2 ] && grep -q usage usage.err || fail "a bad port gave $STATUS"
mkdir empty
STATUS=0
(cd empty && exec "$BIN/Zazevav" 127.0.0.1 1) 2>nodata.err || STATUS=$?
[ "$STATUS" -eq 1 ] && [ -s nodata.err ] || fail "no archive gave $STATUS"

start "$BIN/trayhost" >tray.out 2>tray.err
TRAY=$!
wait_line tray.out '^tray ready' "$TRAY" || fail "no tray host ($(cat tray.err))"

start "$BIN/loopback-server" --port 0 --world "$WORLD" --headers headers --trace \
    --key-file "$BIN/../loopback.key" >server.out 2>server.err
SERVER=$!
wait_line server.out '^port ' "$SERVER" || fail "loopback server printed no port"
PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' server.out | head -n 1)

start "$BIN/Zazevav" 127.0.0.1 "$PORT" >zaz.out 2>zaz.err
ZAZ=$!
WINDOW=$(wait_window "$ZAZ" Zazevav) || fail "no login dialog ($(cat zaz.err))"

# type_text TEXT: one key each.
type_text() {
    text=$1
    while [ -n "$text" ]; do
        rest=${text#?}
        "$BIN/xwin" key "$WINDOW" "${text%"$rest"}" || return 1
        text=$rest
    done
}
"$BIN/xwin" click "$WINDOW" 120 55 && type_text dancer1 || fail "cannot type the account"
"$BIN/xwin" click "$WINDOW" 120 87 && type_text step1234 || fail "cannot type the password"
"$BIN/xwin" key "$WINDOW" Return || fail "cannot confirm"

wait_line server.out '^out 2072 ' "$ZAZ" || fail "the road stopped ($(cat server.out))"
wait_line zaz.err 'companion state 8 -> 9' "$ZAZ" || fail "no dancer ($(cat zaz.err))"
for id in 1000 1002 1017 7000 2000 2071; do
    grep -q "^in $id " server.out || fail "the server got no $id"
done
for id in 1001 1003 1005 7001 2001 2072; do
    grep -q "^out $id " server.out || fail "the server sent no $id"
done
DANCER=$(wait_window "$ZAZ" VKT_Zazevav) || fail "the dancer window is not mapped"
[ -n "$DANCER" ] || fail "no dancer window id"

# The dancer is centred on the 1024 x 768 screen (384..640, 256..512); a right click on it
# opens its menu: "衣柜", "点唱机", "选项" and "退出" lie 93, 110, 127 and 195 pixels down.
# The boxes are titled "Zazevav" alone (the dialogs' titles begin with it).
box_window() { "$BIN/xwin" find -t "$(seconds_left)" -p "$ZAZ" Zazevav; }
shown() { "$BIN/xwin" find -t 1 -p "$ZAZ" -prefix "$1" >/dev/null 2>&1; }
# menu_command Y CHECK...: the menu's item Y pixels down, until CHECK succeeds.
menu_command() {
    # A desktop change (another program's window coming or going) hides the dancer for a
    # recapture and closes an open menu, and on a loaded machine the menu can go before the
    # click reaches it: the command is repeated while its effect is missing, until the
    # deadline. Each try waits twice as long as the one before, so a machine slower than
    # the first waits still gets there. Repeating one does no harm: a dialog shown again
    # stays one window.
    item=$1
    shift
    patience=2
    while :; do
        [ "$(seconds_left)" -gt 0 ] || fail "the menu command at $item did nothing"
        wait_window "$ZAZ" VKT_Zazevav >/dev/null || fail "the dancer is not mapped"
        xdotool mousemove 450 300 click 3 || fail "xdotool"
        menu_wait=$patience
        [ "$menu_wait" -le "$(seconds_left)" ] || menu_wait=$(seconds_left)
        patience=$((patience * 2))
        MENU=$("$BIN/xwin" find -t "$menu_wait" -p "$ZAZ" "Zazevav menu" 2>/dev/null) || continue
        "$BIN/xwin" click "$MENU" 40 "$item" 2>/dev/null || continue
        wait_until -p "$ZAZ" -s $((menu_wait * 5)) "$@" && return 0
    done
}
menu_command 110 shown "Zazevav jukebox"
JUKEBOX=$(wait_window "$ZAZ" "Zazevav jukebox") || fail "no jukebox"
# Row 001 of the library (the list at (10, 87), rows of 14 from 2), then "播放".
"$BIN/xwin" click "$JUKEBOX" 60 96 || fail "cannot choose row 001"
"$BIN/xwin" click "$JUKEBOX" 320 286 || fail "cannot press play"
BOX=$(box_window) || fail "no coupon box"
"$BIN/xwin" key "$BOX" Return || fail "cannot confirm the coupon box"
wait_line server.out '^in 3804 ' "$ZAZ" || fail "no 3804 after play"
wait_line server.out '^out 3805 ' "$ZAZ" || fail "no 3805"
# Row 001 is song 2 of the sample's configuration: the world has no chart for it.
BOX=$(box_window) || fail "no song error box"
"$BIN/xwin" key "$BOX" Return || fail "cannot close the song error box"

menu_command 93 shown Zazevav_WardRobe
WARDROBE=$(wait_window "$ZAZ" Zazevav_WardRobe) || fail "no wardrobe"
# The first cell (185, 60) holds the first owned item. The companion tells a double click
# by when it reads the two clicks: on a loaded machine a frame can outlast the double-click
# time between them, so the gesture is repeated while no 7002 comes, until the deadline,
# each try waiting twice as long as the one before.
got_7002() { grep -q '^in 7002 ' server.out; }
patience=10
until got_7002; do
    [ "$(seconds_left)" -gt 0 ] || fail "no 7002 after the double click"
    "$BIN/xwin" dblclick "$WARDROBE" 215 100 || fail "cannot double-click the first cell"
    wait_until -p "$ZAZ" -s "$patience" got_7002 || true
    patience=$((patience * 2))
done
wait_line server.out '^out 7003 ' "$ZAZ" || fail "no 7003"
second_7000() { [ "$(grep -c '^in 7000 ' server.out)" -ge 2 ]; }
wait_until -p "$ZAZ" second_7000 || fail "no second 7000 after 7003"

menu_command 127 shown "Zazevav options"
OPTIONS=$(wait_window "$ZAZ" "Zazevav options") || fail "no options"
# "小" at (107, 48), then "保存修改" at (110, 135).
"$BIN/xwin" click "$OPTIONS" 113 54 || fail "cannot choose the small size"
"$BIN/xwin" click "$OPTIONS" 145 146 || fail "cannot save"
size_small() { [ "$(od -An -tu1 -j2 -N1 ZazevavConfig.dat | tr -d ' ')" = 0 ]; }
wait_until -p "$ZAZ" size_small || fail "the saved size is not small ($(od -An -tu1 ZazevavConfig.dat))"
[ "$(wc -c <ZazevavConfig.dat)" -eq 6 ] || fail "ZazevavConfig.dat is not 6 bytes"

# "退出" (the dancer, now 128 pixels, still lies under (450, 300)).
menu_command 195 has_line server.out '^in 3806 '
wait_line server.out '^out 3807 ' "$ZAZ" || fail "no 3807"
BOX=$(box_window) || fail "no experience box"
"$BIN/xwin" key "$BOX" Return || fail "cannot answer the box"
wait_exit "$ZAZ" || fail "the companion did not end"
[ "$STATUS" -eq 0 ] || fail "status $STATUS after the exit ($(tail -n 5 zaz.err))"
grep -q step1234 zaz.out zaz.err server.out server.err ZazevavConfig.dat && fail "the password shows"

# A second run, ended by SIGTERM at its login dialog.
start "$BIN/Zazevav" 127.0.0.1 "$PORT" >zaz2.out 2>zaz2.err
ZAZ=$!
wait_window "$ZAZ" Zazevav >/dev/null || fail "no second login dialog ($(cat zaz2.err))"
kill -TERM "$ZAZ"
# Within the test's one deadline: the sanitized companion's exit, leak check included, takes
# seconds of a loaded machine, and the companion says nothing of its own as it ends.
wait_exit "$ZAZ" || fail "SIGTERM did not end the companion"
[ "$STATUS" -eq 0 ] || fail "status $STATUS after SIGTERM"
echo "PASS"
