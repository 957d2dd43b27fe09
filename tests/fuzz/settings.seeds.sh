#!/bin/sh
# Seeds for fuzz-settings: settings.ini texts with every known name, comments, blanks,
# CR LF line ends and values that do not parse.
# Usage: settings.seeds.sh <bin dir> <corpus dir>
set -eu
OUT="$2"
mkdir -p "$OUT"
cat >"$OUT/seed-all" <<'TXT'
# every setting, as a maintainer writes them
exit_page_url = https://example.invalid/bye
server_public_key = 00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF
archive_seed = 0x5a3c96e1
scramble_multiplier = 1103515245
serverconfig_key = 6b6f7276616c696e
song_short_key = 51e3a09c7d2846bf
song_byte_constant = 0xa7
TXT
printf 'archive_seed=12\r\n\tscramble_multiplier =  0x41c64e6d \r\n#x=1\r\n\r\nunknown = 3\r\n' \
    >"$OUT/seed-crlf"
cat >"$OUT/seed-bad" <<'TXT'
archive_seed = 0x1ffffffff
scramble_multiplier = 2
serverconfig_key = 6b6f72
song_byte_constant = -1
server_public_key = zz
no equals sign here
=
TXT
: >"$OUT/seed-empty"
