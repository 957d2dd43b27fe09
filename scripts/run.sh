#!/bin/sh
# Builds the client and starts it against the loopback server with the sample data.
# Both end when the client ends.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ZorOnline loopback-server sample

ROOT=$(pwd)
FIFO=$(mktemp -u)
mkfifo "$FIFO"
"$ROOT/build/bin/loopback-server" --port 0 --world "$ROOT/sample/world.txt" >"$FIFO" &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null || true; rm -f "$FIFO"' EXIT INT TERM
exec 3<"$FIFO"
read -r WORD PORT <&3
[ "$WORD" = "port" ] || { echo "loopback server did not start" >&2; exit 1; }
# Keep draining the server's output so it never blocks on a full pipe.
cat <&3 >/dev/null &

cd "$ROOT/build/sample"
if [ -n "${DISPLAY:-}" ]; then
    "$ROOT/build/bin/ZorOnline" 127.0.0.1 "$PORT" 0
else
    echo "no DISPLAY: running on a virtual display" >&2
    xvfb-run -a -s "-screen 0 1024x768x24" "$ROOT/build/bin/ZorOnline" 127.0.0.1 "$PORT" 0
fi
