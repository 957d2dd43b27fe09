#!/bin/sh
# Seeds for the layout fuzz target: the sample's layouts as makeui writes them (GBK) and
# the layouts of the reader's test fixtures.
# Usage: layout.seeds.sh <bin dir> <corpus dir>
set -eu
BIN="$1"
CORPUS="$2"
SAMPLE="$(cd "$(dirname "$0")/../../sample/UI" && pwd)"
FIXTURES="$(cd "$(dirname "$0")/../fixtures/ui" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$CORPUS"
"$BIN/makeui" "$WORK/UI" "$SAMPLE"/*.txt --layouts "$SAMPLE/layouts" >/dev/null
"$BIN/makeui" "$WORK/fixtures" "$SAMPLE"/common.txt --layouts "$FIXTURES" >/dev/null
# Named by their whole path, so that layouts of one name in two folders both stay.
(cd "$WORK" && find . -name '*.xml') | while read -r layout; do
    cp "$WORK/$layout" "$CORPUS/seed-$(echo "${layout#./}" | tr '/\\' '--')"
done
# Movie and web page elements, with values longer than their fields.
LONG=$(head -c 5000 /dev/zero | tr '\0' 'u')
printf '<Screen><Movie x="1" y="1" w="9" h="9" moviename="a.avi"/><WebBrowse x="1" y="1" w="9" h="9" url="http://a.test/"/></Screen>' \
    >"$CORPUS/seed-media.xml"
printf '<Screen><Movie x="1" y="1" w="9" h="9" moviename="%s"/></Screen>' "$LONG" \
    >"$CORPUS/seed-movie-long.xml"
printf '<Screen><WebBrowse x="1" y="1" w="9" h="9" url="http://%s"/></Screen>' "$LONG" \
    >"$CORPUS/seed-web-long.xml"
# Documents with a DTD, which the reader refuses: one entity repeated to fill a 65 KB
# layout (hundreds of megabytes once expanded), and a harmless internal subset.
ENTITY=$(head -c 12288 /dev/zero | tr '\0' 'x')
REFS=$(head -c 17000 /dev/zero | tr '\0' 'e' | sed 's/e/\&e;/g')
printf '<!DOCTYPE Screen [<!ENTITY e "%s">]><Screen name="%s"/>' "$ENTITY" "$REFS" \
    >"$CORPUS/seed-entity-bomb.xml"
printf '<!DOCTYPE Screen [<!ELEMENT Screen ANY>]><Screen><Window x="1" y="1" w="9" h="9"/></Screen>' \
    >"$CORPUS/seed-doctype.xml"
