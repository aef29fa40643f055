#!/bin/sh
# Measures the CPU time the real intro takes under Xvfb while it shows, while another window has
# the focus, while it is minimised and after it is back. A paused show must not spin a core: the
# loop sleeps between timer and window events.
#
#   tools/soak/idle-cpu-under-xvfb.sh <qvvororeve1> [seconds per phase, default 5] [opening, default 45]
#
# The phases start once the opening scenes (about 38 s, with the 6 s the spoken effect holds the
# show) have passed, `opening` seconds after the start, so the show is in its main scene whenever
# it runs. Each phase starts once its change has taken effect (the focus is where it should be, the
# window shown or hidden), and measures for its seconds.
#
# Needs Xvfb, xdotool, xwininfo and ImageMagick's display (the other window that takes the
# focus). With QV_WM=twm the twm window manager runs (windows placed at once, not by hand), so
# that minimising really iconifies; without one the window is unmapped instead, which is what a
# window manager does to iconify it. twm needs the X core fonts (Debian: twm, xfonts-base); it
# takes no activation requests, so the focus is set directly.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../../tests/support/x11.sh
. "$here/../../tests/support/x11.sh"
exe=$(readlink -f "$1")
seconds=${2:-5}
opening=${3:-45}
work=$(mktemp -d)
trap 'x11_stop; rm -rf "$work"' EXIT
# The core font "fixed" everywhere: twm's default fonts are not in a minimal font set.
printf 'RandomPlacement\nUsePPosition "on"\n' >"$work/twmrc"
for f in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do echo "$f \"fixed\"" >>"$work/twmrc"; done

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# phase <name>: the program's CPU time over the next $seconds, as a share of one core.
phase() {
  a=$(cpu)
  sleep "$seconds" # the measured span itself
  b=$(cpu)
  awk -v name="$1" -v a="$a" -v b="$b" -v t="$ticks" -v s="$seconds" \
    'BEGIN {printf "%-26s %6.1f%% of one core over %ss\n", name, 100 * (b - a) / t / s, s}'
}
# shellcheck disable=SC2317 # called by x11_poll
hidden() { ! x11_viewable "$win"; }

# Runs in a subshell whose status is the program's, or 1 with a message.
measure() {
  cd "$work"
  if [ -n "${QV_WM:-}" ]; then
    twm -f "$work/twmrc" >"$work/twm.txt" 2>&1 &
    X11_WATCH_PID=$!
    # twm makes its icon manager once it manages the screen.
    x11_wait_window "TWM Icon Manager" >/dev/null || { echo "twm did not start:"; grep -v warning "$work/twm.txt"; exit 1; }
  fi
  SDL_AUDIODRIVER=dummy "$exe" >"$work/out.txt" 2>&1 &
  pid=$!
  start=$(date +%s)
  X11_WATCH_PID=$pid
  fail() {
    echo "$*"
    kill "$pid" 2>/dev/null
    kill "$other_pid" 2>/dev/null
    exit 1
  }
  other_pid=
  win=$(x11_wait_window QVVororEve1) || fail "no window"
  x11_wait_viewable "$win" || fail "the window never showed"
  display -title other -size 160x120 xc:gray &
  other_pid=$!
  other=$(x11_wait_window other) || fail "no other window"
  x11_wait_viewable "$other" || fail "the other window never showed"
  x11_focus "$win" || fail "no focus"
  left=$((start + opening - $(date +%s)))
  [ $left -le 0 ] || sleep $left # the show's own time: the opening scenes pass
  phase "showing, focused"
  x11_focus "$other" || fail "the other window did not get the focus"
  phase "another window focused"
  x11_focus "$win" || fail "the focus did not come back"
  phase "focus back"
  if [ -n "${QV_WM:-}" ]; then
    xdotool windowminimize "$win"
    x11_poll 30 "the window to be minimised" hidden || fail "not minimised"
    phase "minimised"
  else
    xdotool windowunmap "$win"
    x11_poll 30 "the window to be unmapped" hidden || fail "not unmapped"
    phase "unmapped (no wm)"
  fi
  xdotool windowmap "$win"
  x11_wait_viewable "$win" || fail "not restored"
  x11_focus "$win" || fail "no focus after the restore"
  phase "restored"
  kill "$other_pid" 2>/dev/null
  x11_quit "$pid" QVVororEve1 || fail "still running after Escape"
  status=0
  wait "$pid" || status=$?
  echo "exit status $status"
  exit $status
}

x11_start 640x480x24
status=0
(measure) || status=$?
left=$(find "$work" -mindepth 1 -maxdepth 1 ! -name out.txt ! -name twmrc ! -name twm.txt)
[ -z "$left" ] || echo "left behind: $left"
exit $status
