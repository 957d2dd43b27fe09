#!/bin/sh
# Installs every Debian package that the build, the tests and the sample run need.
# Idempotent: quiet when everything is already present.
set -eu

# xfonts-base: X core fonts, without which the client's real message box cannot open
# under Xvfb, so app.client_process dismisses a real box on every machine.
PACKAGES="build-essential cmake ninja-build pkg-config git
clang-14 libclang-rt-14-dev clang-format
libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
libsdl2-dev libgl-dev libgl1-mesa-dri mesa-utils
xvfb xauth xfonts-base libx11-dev libxrandr-dev libxtst-dev mold
libfreetype-dev libfontconfig-dev fonts-arphic-uming fonts-wqy-zenhei
libxml2-dev libopenal-dev libsndfile1-dev libvorbis-dev libstb-dev
libsodium-dev zlib1g-dev libcairo2-dev libpango1.0-dev xdotool
libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
libwebkit2gtk-4.1-dev libcpp-httplib-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
