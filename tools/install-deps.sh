#!/bin/sh
# Installs from Debian's archive whatever the build, the intro and its tests need and is missing.
#
#   tools/install-deps.sh        the build, the intro and its tests
#   tools/install-deps.sh fuzz   also clang and its runtime libraries (libFuzzer, the sanitizers)
set -eu

PACKAGES="build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libgtest-dev libbenchmark-dev
libfreetype-dev zlib1g-dev libpng-dev xvfb xauth xfonts-base xdotool imagemagick sox x11-utils ffmpeg"
case ${1:-} in
  "") ;;
  fuzz) PACKAGES="$PACKAGES clang libclang-rt-14-dev" ;;
  *) echo "usage: $0 [fuzz]" >&2; exit 2 ;;
esac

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
