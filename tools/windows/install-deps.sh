#!/bin/sh
# Installs from Debian's archive whatever the Windows build and its Wine tests need and is missing:
# the mingw-w64 cross compiler (posix threads) and its zlib, Wine, apt's source tools, GoogleTest's
# sources and the X tools the windowed test drives, and Wine's own fonts (without them its message
# boxes have no text).
set -eu

PACKAGES="cmake make pkg-config dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev googletest wine64 libgl1-mesa-dri
xvfb xauth xdotool x11-utils imagemagick zip unzip libgl1 fonts-wine"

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
