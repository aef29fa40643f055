#!/bin/sh
# End to end: the start-up error box under Xvfb, alone or under a window manager (twm). A folder
# named topaz.fon deep in a folder of a long name stops the start with a long error text. For each
# key that answers the box (Return, Escape) and each key that then ends the program (Escape,
# Space): the box lies wholly on the 640 by 480 screen, the key closes it, the window that follows
# has the keyboard focus, the one key pressed once ends the program with status 1, and the folder
# is left as it was.
#   error_box_under_xvfb.sh <executable> <none|twm>
set -eu
twmrc=$(cd "$(dirname "$0")/../support" && pwd)/twmrc
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../support/x11.sh
. "$here/../support/x11.sh"
exe=$(realpath "$1")
wm=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Absolute x y w h of a window (the client area under a window manager's frame).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                          /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(printf %d "$win")" ]; }
box_gone() { ! x11_tree | grep -qxF -- "$box_line"; }
# As a user would: the key to whatever the server gives it to (with no window manager, the window
# under the pointer, which the box centred on the screen is), the focus set by nobody but the
# program and the window manager.
answer() { xdotool key "$box_key"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# A desktop of its own for each case: a program that ended leaves the keyboard focus nowhere
# when there is no window manager, and the next one's box would start without keys.
desktop() {
  x11_start 640x480x24 || exit 1
  wm_pid=
  trap '[ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null; x11_stop' EXIT
  if [ "$wm" = twm ]; then
    LC_ALL=C twm -f "$twmrc" >/dev/null 2>&1 &
    wm_pid=$!
    # It is up when it has made its own windows.
    # shellcheck disable=SC2317 # called through x11_poll
    twm_up() { ! xwininfo -root -children | grep -q ' 0 children'; }
    x11_poll 30 "twm to start" twm_up || { echo "twm did not start"; exit 1; }
  fi
}

# One case in a subshell: its status is 0, or 1 with a message.
run_case() {
  desktop
  work="$scratch/$box_key-$quit_key/a folder with a name long enough to make the box text long"
  mkdir -p "$work/topaz.fon/in-the-way"
  cd "$work"
  SDL_AUDIODRIVER=dummy "$exe" >"$scratch/out.txt" 2>&1 &
  pid=$!
  X11_WATCH_PID=$pid
  fail() {
    echo "$box_key, then $quit_key: $*"
    cat "$scratch/out.txt"
    kill "$pid" 2>/dev/null
    exit 1
  }
  box=$(x11_wait_window QVVororEve1) || fail "no error box"
  x11_wait_viewable "$box" || fail "the error box never showed"
  geometry "$box" >"$scratch/box.txt" || fail "the error box went before it was measured"
  read -r x y w h <"$scratch/box.txt"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 640 ] || [ $((y + h)) -gt 480 ]; then
    fail "the box at $x,$y of $w by $h does not fit the 640 by 480 screen"
  fi
  box_line=$(x11_tree | awk -v id="$box" '$1 == id' | head -n 1)
  x11_retry 60 "the error box to close on $box_key" answer box_gone || fail "$box_key did not close the box"
  win=$(x11_wait_window QVVororEve1) || fail "no window after the box"
  x11_wait_viewable "$win" || fail "the window after the box never showed"
  x11_poll 30 "the window to have the keyboard" focused || fail "the window after the box has no keyboard focus"
  xdotool key "$quit_key"
  X11_WATCH_PID=
  x11_poll 30 "the program to end on $quit_key" ended || fail "$quit_key did not end the program"
  status=0
  wait "$pid" || status=$?
  [ $status -eq 1 ] || fail "exit status $status after the error box"
  left=$(find . -mindepth 1 -maxdepth 1 ! -name topaz.fon)
  [ -z "$left" ] || fail "left behind: $left"
}

failed=0
for box_key in Return Escape; do
  for quit_key in Escape space; do
    (run_case) || failed=1
  done
done
[ $failed -eq 0 ] || exit 1
echo "ok ($wm)"
