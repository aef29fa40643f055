#!/bin/sh
# Installs from Debian's archive whatever is needed and missing.
#
#   tools/install-deps.sh          the build, the intro and its tests (everything `make test` needs)
#   tools/install-deps.sh run      only what building and running the intro needs (`make run`),
#                                  and making its Debian package (`make deb`: file, for CPack)
#   tools/install-deps.sh fuzz     also clang and its runtime libraries (libFuzzer, the sanitizers)
#   tools/install-deps.sh windows  the Windows build and its Wine tests: the mingw-w64 cross
#                                  compiler (posix threads) and its zlib, Wine, apt's source tools,
#                                  GoogleTest's sources, the X tools the windowed test drives,
#                                  Wine's own fonts (without them its message boxes have no text)
#                                  and icoutils, which reads the executables' icons
#   tools/install-deps.sh web      the browser build and its test: emscripten, apt's source tools,
#                                  chromium, firefox-esr, the PulseAudio daemon Firefox plays
#                                  through and its parec, which records what the daemon plays (the
#                                  test driver's node packages come from npm)
set -eu

# The compiler, CMake, SDL2 and libopenmpt for the intro, zlib for the capture program (configured
# with it); build-essential brings dpkg-dev (dpkg-shlibdeps).
RUN="build-essential cmake pkg-config libsdl2-dev libopenmpt-dev zlib1g-dev file"
# The tests: GoogleTest, the benchmarks, FreeType and libpng for the media checks, the X tools and
# ffmpeg of the end-to-end and capture tests, the validators, man and lintian of the packaging tests,
# twm and openbox for the window-manager tests (without and with full-screen windows), wmctrl for a
# window manager's close request, weston for the Wayland tests with zenity (SDL's message boxes on
# Wayland) and libdecor's drawn decorations, the PulseAudio server, its tools and its client library
# for the sound-server tests (and the latency benchmark), clang-format for the format check.
BASE="$RUN libgtest-dev libbenchmark-dev libfreetype-dev libpng-dev xvfb xauth xfonts-base xdotool
imagemagick sox x11-utils ffmpeg desktop-file-utils appstream man-db lintian clang-format git twm
openbox wmctrl weston zenity libdecor-0-plugin-1-cairo pulseaudio pulseaudio-utils libpulse-dev"
case ${1:-} in
  "") PACKAGES=$BASE ;;
  run) PACKAGES=$RUN ;;
  fuzz) PACKAGES="$BASE clang libclang-rt-14-dev" ;;
  windows) PACKAGES="cmake make pkg-config dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev googletest wine64 libgl1-mesa-dri
xvfb xauth xdotool x11-utils imagemagick zip unzip libgl1 fonts-wine icoutils" ;;
  web) PACKAGES="cmake make dpkg-dev emscripten chromium firefox-esr pulseaudio pulseaudio-utils" ;;
  *) echo "usage: $0 [run|fuzz|windows|web]" >&2; exit 2 ;;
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
