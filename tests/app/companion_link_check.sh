#!/bin/sh
# The companion links the engine without the game's root, states, game manager, window
# and screens: none of their symbols may be in the program.
set -eu
BIN=$1/Zazevav
[ -x "$BIN" ] || { echo "FAIL: no $BIN" >&2; exit 1; }
FOUND=$(nm -C "$BIN" | grep -E 'CSysRoot|CStateMgr|CGameMgr|CWindowWnd|CZorUIMgr' | head -n 5 || true)
if [ -n "$FOUND" ]; then
    echo "FAIL: the companion holds game symbols:" >&2
    echo "$FOUND" >&2
    exit 1
fi
echo PASS
