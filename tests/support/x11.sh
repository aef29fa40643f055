# shellcheck shell=sh
# Shared helpers of the scripts that run the real program in a window under Xvfb. Sourced (POSIX sh):
#   . "$here/../support/x11.sh"
# Needs Xvfb, xdpyinfo and xwininfo (x11-utils), xdotool and ImageMagick (import, convert).
#
# Every wait polls with a time limit and, when the limit passes, says what it waited for on
# standard error and returns 1: a busy machine only makes a run slower. A wait also ends early,
# with a message, when the process X11_WATCH_PID (if set) has ended: nothing more will come.
# Variables and functions of this file start with x11_ / X11_ (_x11_ for its own).

X11_XVFB_PID=
X11_DIR=
X11_WATCH_PID=

_x11_say() { echo "x11: $*" >&2; }

# True while the watched process, if any, runs.
_x11_watched_runs() { [ -z "$X11_WATCH_PID" ] || kill -0 "$X11_WATCH_PID" 2>/dev/null; }

# x11_poll <seconds> <what> <command...>: true as soon as the command is; false, with a message,
# after the seconds or once the watched process has ended.
x11_poll() {
  _x11_limit=$(($(date +%s) + $1))
  _x11_what=$2
  shift 2
  while ! "$@"; do
    if ! _x11_watched_runs; then
      _x11_say "process $X11_WATCH_PID ended while waiting for $_x11_what"
      return 1
    fi
    if [ "$(date +%s)" -ge "$_x11_limit" ]; then
      _x11_say "gave up waiting for $_x11_what"
      return 1
    fi
    sleep 0.1
  done
}

# x11_retry <seconds> <what> <action> <condition> [round, default 2]: runs the action, gives the
# condition about `round` seconds to become true, and runs the action again until it does or the
# seconds have passed. For inputs that a busy program may miss (a key pressed before its window
# has the focus). Action and condition are commands without arguments (functions).
x11_retry() {
  _x11_retry_limit=$(($(date +%s) + $1))
  while :; do
    "$3" || true
    _x11_round=$(($(date +%s) + ${5:-2}))
    while [ "$(date +%s)" -le "$_x11_round" ]; do
      "$4" && return 0
      sleep 0.1
    done
    if [ "$(date +%s)" -ge "$_x11_retry_limit" ]; then
      _x11_say "gave up waiting for $2"
      return 1
    fi
  done
}

_x11_answers() { xdpyinfo >/dev/null 2>&1; }
_x11_numbered() { [ -n "$(sed -n '1{/^[0-9][0-9]*$/p;}' "$X11_DIR/display" 2>/dev/null)" ]; }

# x11_start [screen, default 640x480x24]: an Xvfb of its own on a free display, exported as
# DISPLAY once it answers. Xvfb picks the display itself (-displayfd), so parallel runs never race
# for one. -noreset: without it the server resets when its last client disconnects, and a program
# that connects again a moment later (after a message box, say) finds no display.
x11_start() {
  X11_DIR=$(mktemp -d)
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-640x480x24}" \
    3>"$X11_DIR/display" >"$X11_DIR/xvfb.log" 2>&1 &
  X11_XVFB_PID=$!
  X11_WATCH_PID=$X11_XVFB_PID
  if ! x11_poll 60 "Xvfb to take a display" _x11_numbered; then
    cat "$X11_DIR/xvfb.log" >&2
    x11_stop
    return 1
  fi
  DISPLAY=:$(sed -n 1p "$X11_DIR/display")
  export DISPLAY
  if ! x11_poll 60 "Xvfb to answer on $DISPLAY" _x11_answers; then
    cat "$X11_DIR/xvfb.log" >&2
    x11_stop
    return 1
  fi
  X11_WATCH_PID=
}

_x11_xvfb_gone() { ! kill -0 "$X11_XVFB_PID" 2>/dev/null; }

# x11_stop: ends the Xvfb of x11_start, if any (safe to call twice, and from an exit trap).
x11_stop() {
  if [ -n "$X11_XVFB_PID" ]; then
    kill "$X11_XVFB_PID" 2>/dev/null || true
    _x11_saved=$X11_WATCH_PID
    X11_WATCH_PID=
    x11_poll 30 "Xvfb to end" _x11_xvfb_gone || kill -9 "$X11_XVFB_PID" 2>/dev/null || true
    X11_WATCH_PID=$_x11_saved
    wait "$X11_XVFB_PID" 2>/dev/null || true
    X11_XVFB_PID=
  fi
  [ -z "$X11_DIR" ] || rm -rf "$X11_DIR"
  X11_DIR=
  return 0
}

# x11_tree: xwininfo's list of all windows. A window that goes while xwininfo walks the tree
# makes it fail (with half a list): it lists again.
x11_tree() {
  for _x11_try in 1 2 3 4 5; do
    if _x11_list=$(xwininfo -root -tree 2>/dev/null); then
      printf '%s\n' "$_x11_list"
      return 0
    fi
  done
  return 1
}

# x11_windows <name>: the windows named exactly so, one id a line, oldest first. The whole tree,
# mapped or not and under a window manager's frames too (xdotool's search misses some, such as
# SDL's message box).
x11_windows() { x11_tree | awk -v n="\"$1\"" 'index($0, n) {print $1}'; }
_x11_named() { [ -n "$(x11_windows "$_x11_name")" ]; }

# x11_wait_window <name> [seconds, default 60]: waits until a window of that name exists and
# prints the newest one's id.
x11_wait_window() {
  _x11_name=$1
  x11_poll "${2:-60}" "a window named \"$1\"" _x11_named || return 1
  x11_windows "$1" | tail -n 1
}

# x11_viewable <window>: true when the window is mapped and all its ancestors are.
x11_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
_x11_is_viewable() { x11_viewable "$_x11_window"; }

# x11_wait_viewable <window> [seconds, default 60]
x11_wait_viewable() {
  _x11_window=$1
  x11_poll "${2:-60}" "window $1 to show" _x11_is_viewable
}

_x11_has_focus() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$(printf %d "$_x11_window")" ]; }

# x11_focus <window> [seconds, default 10]: gives the window the keyboard focus (set directly:
# there may be no window manager) and waits until it has it.
x11_focus() {
  _x11_window=$1
  xdotool windowfocus "$1" 2>/dev/null || true
  x11_poll "${2:-10}" "window $1 to have the focus" _x11_has_focus
}

# x11_key <window> <key...>: the keys to the window, once it has the focus. A window that did not
# get the focus in time gets them all the same (the caller's retry presses again).
x11_key() {
  _x11_target=$1
  shift
  x11_focus "$_x11_target" || true
  xdotool key "$@" 2>/dev/null
}

# x11_shot <file>: a screenshot of the whole screen.
x11_shot() { import -window root "$1" 2>/dev/null; }

# x11_colours <image>: how many distinct colours it shows.
x11_colours() { convert "$1" -format '%k' info:; }

_x11_shot_passes() { x11_shot "$_x11_file" && "$_x11_test" "$_x11_file"; }

# x11_wait_shot <seconds> <what> <file> <test>: takes screenshots into the file until the test
# (a command given the file's name) passes. The last screenshot stays in the file either way.
x11_wait_shot() {
  _x11_file=$3
  _x11_test=$4
  x11_poll "$1" "$2" _x11_shot_passes
}

_x11_enough_colours() { [ "$(x11_colours "$1" 2>/dev/null || echo 0)" -ge "$_x11_min_colours" ]; }

# x11_wait_colours <n> <file> [seconds, default 60]: waits until a screenshot (kept in the file)
# shows at least n distinct colours: the program has drawn, not merely mapped, its window.
x11_wait_colours() {
  _x11_min_colours=$1
  x11_wait_shot "${3:-60}" "a screen of at least $1 colours" "$2" _x11_enough_colours
}

_x11_ended() { ! kill -0 "$_x11_pid" 2>/dev/null; }

_x11_press_escape() {
  _x11_window=$(x11_windows "$_x11_quit_name" | tail -n 1)
  if [ -n "$_x11_window" ]; then
    x11_key "$_x11_window" Escape
  else
    xdotool key Escape 2>/dev/null
  fi
}

# x11_quit <pid> <window name> [seconds, default 60]: presses Escape to the newest window of that
# name until the process ends (a busy machine may map the window or give it the focus late).
# Kills the process and fails when it still runs after the seconds.
x11_quit() {
  _x11_pid=$1
  _x11_quit_name=$2
  _x11_saved=$X11_WATCH_PID
  X11_WATCH_PID=
  _x11_status=0
  x11_retry "${3:-60}" "process $1 to end on Escape" _x11_press_escape _x11_ended || _x11_status=$?
  X11_WATCH_PID=$_x11_saved
  if [ $_x11_status -ne 0 ]; then
    kill -9 "$1" 2>/dev/null || true
    return 1
  fi
}
