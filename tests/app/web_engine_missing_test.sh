#!/bin/sh
# A client without its web engine beside it (a link to the program in a folder of its own):
# the web pages' places stay empty, the log says why once, and the client goes on: the
# login screen and the server list, which both make a page, work as before, and SIGTERM
# ends it with 0.
set -eu
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/road.sh"
app_start "$1" 420

# A hard link keeps the program's own path, where the engine is looked for; a copy where
# the build lies on another file system.
ln "$BIN/ZorOnline" ZorOnline 2>/dev/null || cp "$BIN/ZorOnline" ZorOnline
ROAD_CLIENT=$WORK/ZorOnline
road_start
wait_until -p "$CLIENT" road_screen_on || fail "the login screen takes no input ($(cat run.err))"
reason='Web pages stay empty: cannot load the web engine'
wait_line DefaultLog.xml "$reason" "$CLIENT" || fail "no reason in the log"
road_selection
[ "$(grep -c "$reason" DefaultLog.xml)" -eq 1 ] || fail "the reason more than once: $(cat DefaultLog.xml)"
! grep -q '^page loaded' run.err || fail "a page without an engine ($(cat run.err))"
! grep -q '^page GET' server.out || fail "a page asked for without an engine"
road_end
echo "ok"
