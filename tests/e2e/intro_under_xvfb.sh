#!/bin/sh
# End to end: the real executable in a real X window under Xvfb. It must start, present frames,
# end on Escape (status 0, or 1 after the error box) and leave its working directory as it was.
# Screenshots are kept.
#   intro_under_xvfb.sh <executable> <screenshot-dir> [failure]
# With "failure", a directory named topaz.fon blocks the first file write: the error box must
# appear, be answered, the window then waits idle until Escape and the directory is left clean.
# Every wait polls with a generous limit (tests/support/x11.sh), so a busy machine only makes it
# slower.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../support/x11.sh
. "$here/../support/x11.sh"
exe=$(realpath "$1")
shots=$(realpath -m "$2")
mode=${3:-normal}
mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d)
logs=$(mktemp -d)
trap 'x11_stop; rm -rf "$work" "$logs"' EXIT
cd "$work"
touch MOD01.mod # a file of another name must survive
[ "$mode" = failure ] && mkdir -p topaz.fon/in-the-way

# The error box $box answered with Return, and gone. The window that follows it may get the box's
# id again (the X server reuses a closed connection's ids), so the box is its line in the window
# tree: id, title, class and geometry.
answer() { x11_key "$box" Return; }
box_gone() { ! x11_tree | grep -qxF -- "$box_line"; }

# Runs in a subshell whose status is the program's, or 1 with a message.
drive() {
  SDL_AUDIODRIVER=dummy "$exe" >"$logs/out.txt" 2>&1 &
  pid=$!
  X11_WATCH_PID=$pid
  fail() {
    echo "$*"
    kill "$pid" 2>/dev/null
    exit 1
  }
  x11_wait_window QVVororEve1 >/dev/null || fail "no window"
  if [ "$mode" = failure ]; then
    # The error box is the first window of the program's title. Wait until it has drawn its text
    # and button (a busy machine maps it before it paints), then answer it; without a window
    # manager it needs the focus.
    x11_wait_colours 3 "$shots/error-box.png" || fail "the error box was never drawn"
    box=$(x11_windows QVVororEve1 | head -n 1)
    box_line=$(x11_tree | awk -v id="$box" '$1 == id' | head -n 1)
    x11_retry 60 "the error box to close on Return" answer box_gone || fail "the error box was not answered"
    # The program then opens its window again, on a connection of its own.
    win=$(x11_wait_window QVVororEve1) || fail "no window after the error box"
    x11_wait_viewable "$win" || fail "the window after the error box never showed"
    x11_shot "$shots/idle-window.png" || true
    if [ -f MOD02.mod ]; then fail "files written despite the failure"; fi
  else
    x11_wait_colours 21 "$shots/decrunch.png" || fail "no decrunch bars on the screen"
    for f in topaz.fon MOD01.xm MOD10.mod; do [ -f "$f" ] || fail "missing $f"; done
  fi
  x11_quit "$pid" QVVororEve1 || fail "still running after Escape"
  wait "$pid"
}

x11_start 640x480x24
status=0
(drive) || status=$?
x11_stop
cat "$logs/out.txt" 2>/dev/null || true
expected=0
[ "$mode" = failure ] && expected=1 # the show could not start
[ $status -eq $expected ] || { echo "exit status $status"; exit 1; }
left=$(find . -mindepth 1 -maxdepth 1 ! -name MOD01.mod ! -name topaz.fon)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
[ -f MOD01.mod ] || { echo "MOD01.mod was removed"; exit 1; }
if [ "$mode" = normal ]; then
  [ ! -e topaz.fon ] || { echo "topaz.fon left behind"; exit 1; }
  # The decrunch bars are many colours: the first frames really were presented.
  colours=$(x11_colours "$shots/decrunch.png")
  [ "$colours" -gt 20 ] || { echo "screenshot shows $colours colours"; exit 1; }
fi
if [ "$mode" = failure ]; then
  # The box was painted: its grey face, its text and its button, not an empty window.
  colours=$(x11_colours "$shots/error-box.png")
  [ "$colours" -gt 2 ] || { echo "error box screenshot shows $colours colours"; exit 1; }
fi
echo "ok ($mode)"
