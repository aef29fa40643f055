#!/bin/sh
# Installs from Debian's archive whatever the build, the intro and its tests need and is missing.
set -eu

PACKAGES="build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libgtest-dev libbenchmark-dev
libfreetype-dev zlib1g-dev libpng-dev xvfb xauth xdotool imagemagick sox x11-utils ffmpeg"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO apt-get update -q
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
