#!/bin/sh
# Runs the real intro in an X window under Xvfb through every scene into the main scene with the
# scrollers running, and saves a screenshot of each scene.
#   xvfb-scenes.sh <executable> <screenshot-dir> [seconds-per-shot...]
# The default times (seconds after start) fall into: decrunch, reveal, the held picture, the slide,
# the zoom, the ball stage, the main scene before and after the first ball has left. The show runs
# on the real clock, so each shot is taken when its time has come; a time that has already passed
# (a slow start) is taken at once.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tests/support/x11.sh
. "$here/../../tests/support/x11.sh"
exe=$(realpath "$1")
shots=$(realpath -m "$2")
shift 2
times=${*:-"2 7 13 21 28.5 35 45 75 90"}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'x11_stop; rm -rf "$work"' EXIT

drive() {
  cd "$work"
  SDL_AUDIODRIVER=dummy "$exe" >"$work/out.txt" 2>&1 &
  pid=$!
  start=$(date +%s.%N)
  X11_WATCH_PID=$pid
  x11_wait_window QVVororEve1 >/dev/null || { kill "$pid" 2>/dev/null; exit 1; }
  n=0
  for t in $times; do
    n=$((n + 1))
    left=$(echo "$t - ($(date +%s.%N) - $start)" | bc)
    case $left in -* | 0) ;; *) sleep "$left" ;; esac
    x11_shot "$shots/scene-$(printf %02d $n)-${t}s.png" || echo "no screenshot at ${t}s"
  done
  x11_quit "$pid" QVVororEve1 || { echo "still running after Escape"; exit 1; }
  wait "$pid"
}

x11_start 640x480x24
status=0
(drive) || status=$?
cat "$work/out.txt"
ls "$shots"
exit $status
