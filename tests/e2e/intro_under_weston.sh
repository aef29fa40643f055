#!/bin/sh
# End to end on a Wayland compositor: the real executable under weston, started here in a runtime
# folder of its own, with an output of the given size in pixels and scale. Weston runs on its X11
# backend inside an Xvfb of this test's own, which only carries weston's output and its keyboard
# (the headless backend has no seat, and SDL's Wayland driver needs one). DISPLAY stays set, so the
# program has both servers to choose from and must take the compositor. Screenshots come from
# weston's own screenshooter, window places from its scene graph.
#   intro_under_weston.sh <executable> <show_harness> <screenshot-dir> <W>x<H> <scale> <case>
# Cases:
#   full    full screen covers the output with the harness's picture where the scaling rule puts it;
#           Alt+Enter makes a window of the rule's size and back; Escape ends it (status 0)
#   window  --window: the window's size, the picture in it; Escape ends it (status 0)
#   loss    weston killed mid-show: status 1 within a bound, one line, the files removed
#   box     a file in the way: the error box on the compositor, Return answers it, the window
#           follows, Escape ends it (status 1)
#   second  two outputs side by side, --display 1: full screen covers the second one (status 0)
#   x11     SDL_VIDEODRIVER=x11 beside the compositor: the window goes to the X server (status 0)
#   seatless weston's headless backend, which has no seat (no keyboard): the program takes the X
#           server beside it, and without one ends at once with one line (status 1), no box
# Exits 77 (skipped) where weston, its screenshooter or, for the box, zenity are not installed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../support/x11.sh
. "$here/../support/x11.sh"
exe=$(realpath "$1")
harness=$(realpath "$2")
shots=$(realpath -m "$3")
size=$4
scale=$5
case=$6
for tool in weston weston-screenshooter weston-debug; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian's weston)"; exit 77; }
done
if [ "$case" = box ] && ! command -v zenity >/dev/null; then
  echo "SKIP: zenity is not installed (SDL draws its message boxes on Wayland with it)"
  exit 77
fi
W=${size%x*}
H=${size#*x}
mkdir -p "$shots"
rm -f "$shots"/*.png
scratch=$(mktemp -d)
work=$scratch/cwd
logs=$scratch/logs
runtime=$scratch/runtime
mkdir -p "$work" "$logs" "$runtime" "$scratch/shot" "$scratch/harness"
chmod 700 "$runtime"
weston_pid=
stop_weston() {
  [ -n "$weston_pid" ] || return 0
  kill "$weston_pid" 2>/dev/null || true
  X11_WATCH_PID='' x11_poll 20 "weston to end" weston_gone || kill -9 "$weston_pid" 2>/dev/null || true
  weston_pid=
}
weston_gone() { ! kill -0 "$weston_pid" 2>/dev/null; }
trap 'stop_weston; x11_stop; rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL ($case ${size} scale $scale): $*"
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  echo "--- program output"; cat "$logs/out.txt" 2>/dev/null || true
  echo "--- weston log"; tail -n 20 "$logs/weston.log" "$logs/weston.out" 2>/dev/null || true
  exit 1
}

# The picture's place in an area of aw x ah pixels at ax ay: the largest whole scale that fits,
# centred (the program runs with --scale=integer here, so that the screenshots compare with the
# harness's frame sampled up; the fit's own pixels are the desktop tests' matter). Sets fit_x fit_y
# fit_w fit_h fit_s.
fit() {
  fit_s=$(($3 / 640))
  [ $(($4 / 480)) -lt $fit_s ] && fit_s=$(($4 / 480))
  [ $fit_s -lt 1 ] && fit_s=1
  fit_w=$((640 * fit_s))
  fit_h=$((480 * fit_s))
  fit_x=$(($1 + ($3 - fit_w) / 2))
  fit_y=$(($2 + ($4 - fit_h) / 2))
}

# --- the compositor ---
x11_start "$((2 * W + 64))x$((H + 64))x24" || fail "no Xvfb"
cat > "$scratch/weston.ini" <<'EOF'
[shell]
background-color=0xff000000
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
EOF
socket=qv-wayland
backend=x11-backend.so
[ "$case" = seatless ] && backend=headless-backend.so
outputs=""
[ "$case" = second ] && outputs=--output-count=2
(cd "$scratch" && XDG_RUNTIME_DIR=$runtime exec weston --backend=$backend --use-pixman \
  --width=$((W / scale)) --height=$((H / scale)) --scale="$scale" $outputs --socket=$socket \
  --config="$scratch/weston.ini" --idle-time=0 --debug --log="$logs/weston.log" \
  </dev/null >"$logs/weston.out" 2>&1) &
weston_pid=$!
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket
# The scene graph as weston prints it: every output, layer and view with its place in points.
scene_graph() { timeout 10 weston-debug scene-graph 2>/dev/null; }
shell_ready() { scene_graph | grep -q 'background for output'; }
X11_WATCH_PID=$weston_pid
x11_poll 60 "weston's desktop to come up" shell_ready || fail "weston did not come up"
X11_WATCH_PID=
weston_window=$(x11_windows "Weston Compositor - screen0" | head -n 1)
[ -n "$weston_window" ] || [ "$case" = seatless ] || fail "weston's output window is not on the X server"
# Weston's pointer into the output's last corner, off the picture: weston draws it where the
# pointer was last seen (over the program's window the program hides it).
[ -z "$weston_window" ] || xdotool mousemove --window "$weston_window" $((W - 2)) $((H - 2))
# The keyboard to weston now, before the program's window: weston takes back the focus it had
# when it gets the keyboard, which would be none had the program's window come first.
[ -z "$weston_window" ] || xdotool windowfocus --sync "$weston_window" 2>/dev/null || true

# The place in pixels (x y w h) of the toplevel owned by program $1 (qvvororeve1 or zenity) with a
# buffer, or nothing.
toplevel() {
  scene_graph | awk -v who="of $1," -v s="$scale" '
    /role xdg_toplevel/ { mine = index($0, who) > 0 }
    mine && /position:/ {
      gsub(/[(),>-]/, " "); split($0, p, " ")
      print p[2] * s, p[3] * s, (p[4] - p[2]) * s, (p[5] - p[3]) * s; exit
    }'
}

# A screenshot through weston's screenshooter, flattened on black (the output's pixels carry no
# alpha of their own), as $1.
shoot() {
  shoot_raw || return 1
  convert "$scratch/raw.png" -alpha off "$1"
}
# The screenshot as weston writes it, as $scratch/raw.png.
shoot_raw() {
  rm -f "$scratch/shot"/*.png
  (cd "$scratch/shot" && timeout 20 weston-screenshooter) >/dev/null 2>&1 || return 1
  set -- "$scratch"/shot/wayland-screenshot-*.png
  [ -f "$1" ] && mv "$1" "$scratch/raw.png"
}

# The harness's frame of the held start picture (the last frame before the spoken effect's wait).
(cd "$scratch/harness" && "$harness" --frames 698 --seed 1 --png-at 698 --out "$scratch/harness" \
  >/dev/null 2>&1) || fail "the harness did not run"
held=$scratch/harness/frame-000698.png
[ -f "$held" ] || fail "the harness wrote no frame 698"

# Polls screenshots until the held picture is at $2 $3, $4 x $5 pixels (the harness frame sampled
# up), with nothing but black outside the area $6 $7 $8 $9 (the picture's window; the whole output
# where it may hold more). Keeps the screenshot as $1.png.
expect_held() {
  name=$1
  limit=$(($(date +%s) + 60))
  # (Uncompressed MIFF between the steps: the hold lasts 6 s, and a slow loop may miss it.)
  convert "$held" -sample "$4x$5!" "MIFF:$scratch/want.miff"
  diff=""
  while [ "$(date +%s)" -lt $limit ]; do
    kill -0 "$pid" 2>/dev/null || fail "$name: the program ended"
    if shoot_raw; then
      convert "$scratch/raw.png" -alpha off -crop "$4x$5+$2+$3" +repage "MIFF:$scratch/got.miff"
      diff=$(compare -metric AE -fuzz 3% "$scratch/got.miff" "$scratch/want.miff" null: 2>&1 || true)
      if [ "$diff" = 0 ]; then
        outside=$(convert "$scratch/raw.png" -alpha off -fill black \
          -draw "rectangle $6,$7 $(($6 + $8 - 1)),$(($7 + $9 - 1))" -format '%[fx:maxima]' info:)
        if [ "$outside" = 0 ]; then
          convert "$scratch/raw.png" -alpha off "$shots/$name.png"
          echo "$name: the held picture ${4}x$5 at +$2+$3"
          return 0
        fi
        diff="none, but more than black around it"
      fi
    fi
    sleep 0.1
  done
  convert "$scratch/raw.png" -alpha off "$shots/$name-wrong.png" 2>/dev/null || true
  fail "$name: the held picture never showed ${4}x$5 at +$2+$3 (last: $diff pixels differ)"
}

start() {
  (cd "$work" && if [ -n "${no_x:-}" ]; then unset DISPLAY; fi &&
    if [ -n "${driver:-}" ]; then export SDL_VIDEODRIVER="$driver"; fi &&
    QV_TRACE_TIMING=1 SDL_AUDIODRIVER=dummy exec "$exe" --scale=integer "$@") >"$logs/out.txt" 2>&1 &
  pid=$!
}
key() { xdotool windowfocus "$weston_window" 2>/dev/null; xdotool key "$1"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
# Escape until the program has ended; its status into `status`.
quit() {
  i=0
  while [ $i -lt 30 ] && ! ended; do
    key Escape
    j=0
    while [ $j -lt 10 ] && ! ended; do sleep 0.1; j=$((j + 1)); done
    i=$((i + 1))
  done
  ended || fail "still running after Escape"
  status=0
  wait "$pid" || status=$?
}
on_wayland() {
  grep -q 'qv-timing: .* VideoDriver wayland$' "$logs/out.txt" ||
    fail "SDL's video driver is not wayland: $(grep VideoDriver "$logs/out.txt" || echo no trace)"
}
# The toplevel of `who` is w x h pixels; sets win_x win_y win_w win_h.
window_is() {
  got=$(toplevel "$1")
  # shellcheck disable=SC2086 # four numbers
  set -- $got
  [ $# -eq 4 ] || return 1
  win_x=$1 win_y=$2 win_w=$3 win_h=$4
}
expect_window() {
  want="$2 $3"
  same_size() { window_is "$who" && [ "$win_w $win_h" = "$want" ]; }
  who=$1
  x11_poll 30 "the window to be $2x$3 pixels" same_size || fail "the window is ${win_w:-?}x${win_h:-?}, not $2x$3"
}
files_left() { find "$work" -mindepth 1 -maxdepth 1 ! -name MOD01.mod | sed "s|$work/||" | tr '\n' ' '; }

touch "$work/MOD01.mod" # a file of another name must survive
fit 0 0 "$W" "$H"
full_x=$fit_x full_y=$fit_y full_w=$fit_w full_h=$fit_h
case $case in
full)
  start
  X11_WATCH_PID=$pid
  expect_window qvvororeve1 "$W" "$H"
  on_wayland
  expect_held full "$full_x" "$full_y" "$full_w" "$full_h" 0 0 "$W" "$H"
  # A window of the largest whole multiple of the picture that fits, the picture filling it.
  key alt+Return
  expect_window qvvororeve1 "$full_w" "$full_h"
  shoot "$shots/full-alt-enter-window.png" || fail "no screenshot"
  echo "full-alt-enter-window: a window of ${win_w}x$win_h at +$win_x+$win_y"
  key alt+Return
  expect_window qvvororeve1 "$W" "$H"
  shoot "$shots/full-alt-enter-window-alt-enter-full.png" || fail "no screenshot"
  quit
  [ "$status" -eq 0 ] || fail "exit status $status"
  ;;
window)
  start --window
  X11_WATCH_PID=$pid
  expect_window qvvororeve1 "$full_w" "$full_h"
  on_wayland
  # (Around the window: its decorations and weston's pointer.)
  expect_held window "$win_x" "$win_y" "$full_w" "$full_h" 0 0 "$W" "$H"
  quit
  [ "$status" -eq 0 ] || fail "exit status $status"
  ;;
loss)
  start
  X11_WATCH_PID=$pid
  first_frame() { grep -q 'qv-timing: first non-black frame' "$logs/out.txt"; }
  x11_poll 60 "the first frame" first_frame || fail "no frame was presented"
  on_wayland
  [ -f "$work/topaz.fon" ] || fail "topaz.fon was not written"
  kill -9 "$weston_pid"
  killed=$(date +%s)
  X11_WATCH_PID=
  x11_poll 15 "the program to end after the compositor went" ended || fail "still running 15 s after the compositor went"
  took=$(($(date +%s) - killed))
  status=0
  wait "$pid" || status=$?
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
  [ "$status" -eq 1 ] || fail "exit status $status after the compositor went, not 1"
  lines=$(grep -v '^qv-timing' "$logs/out.txt" || true)
  [ "$lines" = "qvvororeve1: the connection to the display was lost; ending." ] ||
    fail "the program said '$lines'"
  echo "loss: ended with status 1 in about $took s, one line"
  ;;
box)
  mkdir -p "$work/topaz.fon/in-the-way"
  # SDL draws a box without a parent window on the X server first, where there is one: in a session
  # that is the compositor's own X server, here the one under weston, out of its sight.
  no_x=1
  start
  X11_WATCH_PID=$pid
  box_up() { window_is zenity; }
  x11_poll 60 "the error box" box_up || fail "no error box on the compositor"
  drawn() { shoot "$scratch/box.png" && [ "$(convert "$scratch/box.png" -format '%k' info:)" -gt 2 ]; }
  x11_poll 30 "the error box to be drawn" drawn || fail "the error box was never drawn"
  cp "$scratch/box.png" "$shots/error-box.png"
  answer() { key Return; }
  box_gone() { ! window_is zenity; }
  x11_retry 60 "the error box to close on Return" answer box_gone || fail "Return did not answer the box"
  expect_window qvvororeve1 "$W" "$H"
  on_wayland
  shoot "$shots/after-error-box.png" || true
  [ -e "$work/MOD02.mod" ] && fail "files written despite the failure"
  quit
  [ "$status" -eq 1 ] || fail "exit status $status after the error box, not 1"
  rmdir "$work/topaz.fon/in-the-way" "$work/topaz.fon"
  ;;
second)
  start --display 1
  X11_WATCH_PID=$pid
  expect_window qvvororeve1 "$W" "$H"
  [ "$win_x $win_y" = "$W 0" ] || fail "the full-screen window is at $win_x $win_y, not on the second output at $W 0"
  on_wayland
  # Weston's pointer onto the program's window, which hides it, off the first output.
  # (Weston shows each output in an X window of its own.)
  second_window=$(x11_windows "Weston Compositor - screen1" | head -n 1)
  [ -n "$second_window" ] || fail "weston's second output is not on the X server"
  xdotool mousemove --window "$second_window" $((W / 2)) $((H / 2))
  expect_held second-output $((W + full_x)) "$full_y" "$full_w" "$full_h" "$W" 0 "$W" "$H"
  quit
  [ "$status" -eq 0 ] || fail "exit status $status"
  ;;
seatless | x11)
  # Beside an X server: the program's window goes there.
  [ "$case" = x11 ] && driver=x11
  start
  X11_WATCH_PID=$pid
  x11_wait_window QVVororEve1 >/dev/null || fail "no window on the X server"
  grep -q 'qv-timing: .* VideoDriver x11$' "$logs/out.txt" ||
    fail "SDL's video driver is not x11: $(grep VideoDriver "$logs/out.txt" || echo no trace)"
  x11_quit "$pid" QVVororEve1 || fail "still running after Escape"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status on the X server"
  if [ "$case" = x11 ]; then
    [ -z "$(toplevel qvvororeve1)" ] || fail "a window on the compositor too"
    echo "x11: on the X server as asked"
    left=$(files_left)
    [ -z "$left" ] || fail "left behind: $left"
    echo "ok ($case ${size} scale $scale)"
    exit 0
  fi
  # Alone: no window and no box that nobody could answer (the program would wait on it): status 1.
  no_x=1
  X11_WATCH_PID=
  start
  x11_poll 30 "the program to end without a display" ended || fail "still running without a display"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "exit status $status without a display, not 1"
  grep -q 'the Wayland compositor has no seat' "$logs/out.txt" || fail "no word of the compositor's seat"
  echo "seatless: on the X server beside it; alone, status 1"
  ;;
*) fail "unknown case $case" ;;
esac
left=$(files_left)
[ -z "$left" ] || fail "left behind: $left"
[ -f "$work/MOD01.mod" ] || fail "MOD01.mod was removed"
echo "ok ($case ${size} scale $scale)"
